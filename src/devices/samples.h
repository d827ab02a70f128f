#pragma once

#include <QString>
#include <QStringList>

// What the tests print and show until the user edits it, the same in the window and in the
// headless check.
namespace samples {

// The sample receipt: 16 lines, each ending in CR LF.
QString Receipt();

// The two lines of the two-line display test.
QString DisplayLine1();
QString DisplayLine2();

// Both lines as the two-line test writes them to the display (20 columns each).
QStringList DisplayLines();

} // namespace samples
