/*
 * Sends the customer display's test texts over a serial port and provides the helpers that prepare
 * them. DisplaySession reads the saved port and speed, opens the port, writes each text and closes
 * the port again. The helpers turn a saved port value into a number, fit a text into a pattern of
 * '&' placeholders, and normalise an amount to dot-decimal form for the display's amount command.
 */
#include "display/displaysession.h"

#include "settings/ayarmodul.h"
#include "settings/keys.h"

#include <QLocale>
#include <cmath>

QString DisplayLine(const QString& text, const QString& pattern, int k)
{
    // The leading '&'s are the placeholders; whatever follows them is the suffix. For example,
    // text "12", pattern "&&&& TL" and k 7 give "12 TL", and a negative k gives an empty string.
    qsizetype places = 0;
    while (places < pattern.size() && pattern[places] == QLatin1Char('&'))
        ++places;
    const QString suffix = pattern.mid(places);
    // Filled from the right, every character of the text lands ahead of the suffix: a text
    // longer than the placeholders keeps its head in front, a shorter one leaves empty places.
    return (text + suffix).left(std::max(0, k));
}

std::optional<int> StoredPortNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The user's locale is tried first, then C, so both "3,0" and "3.0" are read. The value is
    // rounded to the nearest integer ("3.6" gives 4), and anything outside the 16-bit range gives
    // no port.
    double value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    value = std::nearbyint(value);
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<QString> RewriteAmount(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        t.remove(0, 1);
    }
    const auto isSeparator = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); };
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };

    // The last separator is taken as the decimal point only when one or two characters follow it:
    // "1.234,5" gives "1234.50", and "1.234" gives "1234.00".
    qsizetype decimal = -1;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        if (isSeparator(t[i])) {
            const qsizetype after = t.size() - 1 - i;
            if (after == 1 || after == 2)
                decimal = i;
            break;
        }
    }
    QString whole, fraction;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (isDigit(t[i]))
            (decimal >= 0 && i > decimal ? fraction : whole) += t[i];
        else if (!isSeparator(t[i]))
            return std::nullopt;
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    while (whole.size() > 1 && whole[0] == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    // Keeps "-0,00" from becoming "-0.00".
    const bool zero = whole == QStringLiteral("0") && fraction == QStringLiteral("00");
    return (negative && !zero ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

QString AmountCommand(const QString& amount)
{
    // ESC, "QA", the amount, then CR.
    return QChar(27) + QStringLiteral("QA") + amount + QChar(13);
}

SerialResult DisplaySession(SerialPort& port, const std::vector<DisplayText>& texts)
{
    using ayarmodul::ReadIni;
    using ayarmodul::SettingsPath;
    const QString& section = keys::Section;

    const QString stored = ReadIni(section, keys::DisplayPort, SettingsPath());
    const std::optional<int> number = StoredPortNumber(stored);
    if (!number)
        return SerialResult::failed(
            QStringLiteral("kayıtlı COM port yok ya da geçersiz: \"%1\"").arg(stored));
    // Each step stops at the first failure, so a port whose number or settings fail is never
    // opened.
    if (SerialResult r = port.CommPort(*number); !r)
        return r;
    const QString speed = ReadIni(section, keys::DisplaySpeed, SettingsPath());
    if (SerialResult r = port.Settings(speed + keys::DisplayLine); !r)
        return r;
    if (SerialResult r = port.PortOpen(true); !r)
        return r;
    for (const DisplayText& text : texts) {
        if (SerialResult r = port.Output(text()); !r) {
            // Closed here, or the next test would find the port held by this very program.
            port.PortOpen(false);
            return r;
        }
    }
    // A failed close is the session's result even after every text was written.
    return port.PortOpen(false);
}
