/*
 * Formats a time of day as a nine-digit hhmmsszzz stamp and measures the milliseconds between two
 * such stamps by turning each back into milliseconds since midnight, wrapping across midnight.
 */
#include "base/milisaniye.h"

namespace {

constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;

std::optional<qint64> msSinceMidnight(const QString& stamp)
{
    // Only exactly nine characters are read: "12345678" and "1234567890" both give nothing.
    if (stamp.size() != 9)
        return std::nullopt;
    for (QChar c : stamp)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int h = stamp.first(2).toInt();
    const int m = stamp.sliced(2, 2).toInt();
    const int s = stamp.sliced(4, 2).toInt();
    const int ms = stamp.sliced(6, 3).toInt();
    // Three digits of milliseconds never exceed 999, so only hours, minutes and seconds need a
    // range check.
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    // For example, "235959999" gives ((23·60+59)·60+59)·1000+999 = 86399999.
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

} // namespace

namespace milisaniye {

QString StampOf(const QTime& time)
{
    if (!time.isValid())
        return {};
    return time.toString(QStringLiteral("HHmmsszzz"));
}

QString MillisecondStamp()
{
    return StampOf(QTime::currentTime());
}

std::optional<qint64> ElapsedMs(const QString& t0, const QString& t1)
{
    const auto a = msSinceMidnight(t0);
    const auto b = msSinceMidnight(t1);
    if (!a || !b)
        return std::nullopt;
    qint64 d = *b - *a;
    // For example, t0 "235959900" and t1 "000000100" give 100 − 86399900 = −86399800, plus
    // 86400000 = 200 ms.
    if (d < 0)
        d += msPerDay;
    return d;
}

} // namespace milisaniye
