/*
 * Helpers for the network test's ping: check the address, trim it, build the command and detect a
 * reply.
 */
#include "devices/pingaddress.h"

bool IsPingAddress(const QString& address)
{
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : address) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '.' || u == '-' || u == ':';
        if (!allowed)
            return false;
    }
    return true;
}

QString BlanksTrimmed(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    return text.sliced(from, to - from);
}

QString PingCommand(const QString& address)
{
    return QStringLiteral("ping ") + address + QStringLiteral(" -n 2");
}

bool RepliesFound(const QString& output)
{
    // Lowercase "ttl" does not count as a reply.
    return output.contains(QStringLiteral("TTL"), Qt::CaseSensitive);
}
