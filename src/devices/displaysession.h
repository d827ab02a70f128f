#pragma once

#include "devices/verdict.h"
#include "platform/serialport.h"
#include "settings/storedport.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The line patterns of the display buttons: placeholders "&" then a literal suffix.
namespace DisplayPattern {
inline const QString TwoLine = QString(20, QLatin1Char('&')) + QString(20, QLatin1Char(' '));
inline const QString EightDigits1 = QString(9, QLatin1Char('&')) + QString(9, QLatin1Char(' '));
inline const QString EightDigits2 = QString(8, QLatin1Char('&')) + QString(8, QLatin1Char('-'));
inline const QString EightDigits3 = QString(8, QLatin1Char('&')) + QString(9, QLatin1Char(' '));
} // namespace DisplayPattern

// The text through a pattern, cut to k characters. Each "&" takes one character of the text
// from its right end; characters beyond the placeholders stand ahead of them, and a
// placeholder without a character shows nothing; the suffix follows as it is.
QString DisplayLine(const QString& text, const QString& pattern, int k);

// An amount as a person types it, written with '.', exactly two decimals (rounded half away
// from zero) and no grouping, whatever the locale. With both '.' and ',' the last one is the
// decimal separator and the other groups digits ("1.234,5" and "1,234.50" are both "1234.50").
// A lone kind groups digits only in well-formed groups ("12,345" is 12345, "1.234.567" is
// 1234567); otherwise it is the decimal separator ("0.125" is "0.13") and may stand once.
// Nothing for an empty text or one that is no amount.
std::optional<QString> RewriteAmount(const QString& text);

// The command that shows an amount on an eight-digit display: ESC "Q" "A", the amount, CR.
QString AmountCommand(const QString& amount);

// What a failed display test tells the user. A port this user may not open adds a line that
// says so and how to grant the access, with the user's login name.
// The line that tells a user without access to the serial port how to get it.
QString SerialPermissionFix();

QString DisplayFailureMessage(const SerialResult& failure);

// One display test: reads the port number and speed from the settings file, opens the port,
// writes each text (asking for it only when it is its turn) and closes the port. On any failure
// the port is closed again and the reason comes back.
using DisplayText = std::function<QString()>;
SerialResult DisplaySession(SerialPort& port, const std::vector<DisplayText>& texts);

// The same with the stored port number given, and the speed read when it is needed. A port
// whose driver holds another speed than the one asked for fails: the display would show garbage.
SerialResult DisplaySessionWith(SerialPort& port, const QString& storedPort,
                                const std::function<QString()>& storedSpeed,
                                const std::vector<DisplayText>& texts);

// The display test's outcome in the window's words; `wrote`: texts were written, not only the
// port opened. The target is "COMn" for a good port number, else what is stored.
devices::Verdict DisplayVerdict(const QString& storedPort, const QString& speed, const SerialResult& result,
                                bool wrote, std::optional<qint64> ms);
