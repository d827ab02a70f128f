/*
 * Refuses empty text and a leading '-' first, then checks each UTF-16 unit, so one character
 * outside the ASCII set fails the address.
 */
#include "console/pingaddress.h"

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
