#pragma once

#include <QString>

// Text that comes from outside the program (a print server's message, a queue's option, a
// settings value, what a device or a scanner sent) as it may be shown, copied, printed or written
// anywhere. Its control characters, which drive a terminal (colours, title) or a receipt printer
// (drawer kick, cut), and the line and paragraph separators, which would split a line a monitoring
// system reads, each become '?'; every letter, Turkish ones included, stays.
namespace plaintext {

QString Plain(QString text);

// The same, keeping CR and LF: a text of several lines on its way to a printer.
QString PlainLines(QString text);

} // namespace plaintext
