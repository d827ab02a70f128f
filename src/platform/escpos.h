#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a receipt printer's queue is sent: plain text for CUPS to render, or ESC/POS for a
// receipt printer that takes the bytes as they come.
namespace escpos {

enum class Encoding
{
    Text,   // text/plain in UTF-8, for CUPS to render (driver queues)
    Cp857,  // ESC/POS, code page PC857 (ESC t 13): the Turkish page nearly every printer has
    Cp1254, // ESC/POS, code page WPC1254 (ESC t 48)
    Utf8,   // ESC/POS, the text in UTF-8 for printers set to take it
};

// The encoding a queue's vorkasta-encoding option names ("cp857", "cp1254", "utf-8", "text",
// any letter case); nothing for an empty or unknown value.
std::optional<Encoding> EncodingNamed(const QString& option);

// The receipt for an ESC/POS printer: initialise, select the code page, the text in it (a
// character the page lacks prints as "?", and so does every control character but CR and LF),
// the barcode when one is given (CODE128 below the text; on a driver queue its text on a line of
// its own), a few line feeds and a partial cut.
QByteArray Receipt(const QString& text, Encoding encoding, const QString& barcode = {});

// A CODE128 barcode of the text in code set B (GS k 73, "{B"), centred, 80 dots high, two
// dots a module, its text printed below it (GS H 2); alignment back to the left after it.
// Nothing when the text is empty, longer than a printer takes or has a character beyond
// printable ASCII. The printer draws it only at the start of a line.
std::optional<QByteArray> Code128(const QString& text);

// The PC857 byte of a character, or nothing when the code page lacks it.
std::optional<char> ToCp857(QChar c);

// The text in the encoding's bytes, a character the code page lacks as "?"; UTF-8 for Utf8 and
// Text.
QByteArray Encode(const QString& text, Encoding encoding);

// ESC t n for the encoding's code page; nothing for UTF-8 and plain text.
QByteArray SelectCodePage(Encoding encoding);

} // namespace escpos
