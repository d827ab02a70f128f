#include "devices/displaysession.h"

#include "devices/words.h"
#include "settings/ayarmodul.h"
#include "settings/keys.h"

#include <QStringList>
#include <algorithm>

QString DisplayLine(const QString& text, const QString& pattern, int k)
{
    qsizetype places = 0;
    while (places < pattern.size() && pattern[places] == QLatin1Char('&'))
        ++places;
    const QString suffix = pattern.mid(places);
    // Filled from the right, every character of the text lands ahead of the suffix: a text
    // longer than the placeholders keeps its head in front, a shorter one leaves empty places.
    return (text + suffix).left(std::max(0, k));
}

namespace {

bool isAmountSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// "12,345" or "1.234.567": one to three leading digits, then groups of three. A grouped amount
// never starts with 0, so "0,005" and "00,005" are decimals.
bool groupsDigits(const QString& digits, QChar separator)
{
    const QStringList parts = digits.split(separator);
    if (parts.size() < 2 || parts[0].isEmpty() || parts[0].size() > 3 ||
        parts[0].startsWith(QLatin1Char('0')))
        return false;
    return std::all_of(parts.begin() + 1, parts.end(), [](const QString& p) { return p.size() == 3; });
}

// Adds one to the last digit of a text of digits, carrying leftwards.
QString plusOne(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

} // namespace

std::optional<QString> RewriteAmount(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        t.remove(0, 1);
    }
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (!std::all_of(t.begin(), t.end(), [&](QChar c) { return isDigit(c) || isAmountSeparator(c); }) ||
        std::none_of(t.begin(), t.end(), isDigit))
        return std::nullopt;

    // With both kinds the last one is the decimal separator; a lone kind groups digits only
    // where the groups are well formed, so "0.125" stays an eighth and not 125.
    const bool points = t.contains(QLatin1Char('.')), commas = t.contains(QLatin1Char(','));
    qsizetype decimal = -1;
    if (points || commas) {
        const qsizetype last = std::max(t.lastIndexOf(QLatin1Char('.')), t.lastIndexOf(QLatin1Char(',')));
        if ((points && commas) || !groupsDigits(t, t[last])) {
            if (t.count(t[last]) > 1)
                return std::nullopt;
            decimal = last;
        }
    }
    QString whole, fraction;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (isDigit(t[i]))
            (decimal >= 0 && i > decimal ? fraction : whole) += t[i];

    while (whole.size() > 1 && whole[0] == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Two decimals, half away from zero: the sign stands apart, so the digits round up.
    const bool roundUp = fraction.size() > 2 && fraction[2] >= QLatin1Char('5');
    fraction = fraction.left(2);
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    if (roundUp) {
        const QString sum = plusOne(whole + fraction);
        whole = sum.chopped(2);
        fraction = sum.right(2);
    }
    const bool zero = whole == QStringLiteral("0") && fraction == QStringLiteral("00");
    return (negative && !zero ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

QString AmountCommand(const QString& amount)
{
    return QChar(27) + QStringLiteral("QA") + amount + QChar(13);
}

QString DisplayFailureMessage(const SerialResult& failure)
{
    QString text = QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ");
    if (failure.permissionDenied)
        text += QLatin1Char('\n') + words::SerialPermissionFix();
    return text;
}

SerialResult DisplaySession(SerialPort& port, const std::vector<DisplayText>& texts)
{
    using ayarmodul::ReadIni;
    using ayarmodul::SettingsPath;
    const QString stored = ReadIni(keys::Section, keys::DisplayPort, SettingsPath());
    // Read only once the port number is good, as the settings dialog may be saving meanwhile.
    return DisplaySessionWith(
        port, stored, [] { return ReadIni(keys::Section, keys::DisplaySpeed, SettingsPath()); }, texts);
}

SerialResult DisplaySessionWith(SerialPort& port, const QString& storedPort,
                                const std::function<QString()>& storedSpeed,
                                const std::vector<DisplayText>& texts)
{
    const std::optional<int> number = StoredPortNumber(storedPort);
    if (!number)
        return SerialResult::failed(words::DisplayPortInvalid(storedPort));
    if (SerialResult r = port.CommPort(*number); !r)
        return r;
    const QString speed = storedSpeed();
    if (SerialResult r = port.Settings(speed + keys::DisplayLine); !r)
        return r;
    if (SerialResult r = port.PortOpen(true); !r)
        return r;
    // A driver may quietly keep another speed: the display would show garbage.
    bool numeric = false;
    const int wanted = speed.trimmed().toInt(&numeric);
    if (const std::optional<int> held = port.LineSpeed(); numeric && held && *held != wanted) {
        port.PortOpen(false);
        return SerialResult::failed(words::DisplaySpeedNotTaken(wanted, *held));
    }
    for (const DisplayText& text : texts) {
        if (SerialResult r = port.Output(text()); !r) {
            // Closed here, or the next test would find the port held by this very program.
            port.PortOpen(false);
            return r;
        }
    }
    return port.PortOpen(false);
}

devices::Verdict DisplayVerdict(const QString& storedPort, const QString& speed, const SerialResult& result,
                                bool wrote, std::optional<qint64> ms)
{
    devices::Verdict v;
    v.kind = QStringLiteral("display");
    const std::optional<int> number = StoredPortNumber(storedPort);
    v.target = number ? QStringLiteral("COM%1").arg(*number) : storedPort;
    v.ms = ms;
    v.detail = words::DisplayLineShown(speed);
    if (result) {
        v.state = devices::State::Ok;
        v.message = wrote ? words::DisplayWritten() : words::DisplayOpened();
        return v;
    }
    if (storedPort.trimmed().isEmpty()) {
        v.message = words::DisplayPortNotSaved();
        return v;
    }
    // The window's words, and the reason below them.
    v.message = DisplayFailureMessage(result);
    if (!result.permissionDenied && !result.reason.isEmpty())
        v.message += QLatin1Char('\n') + result.reason;
    if (!result.detail.isEmpty())
        v.detail += QStringLiteral("; ") + result.detail;
    return v;
}
