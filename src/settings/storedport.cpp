/*
 * Turns stored port text into a number, trying the system locale's number format first and the C
 * locale's second, then rounding and range-checking it.
 */
#include "settings/storedport.h"

#include <QLocale>
#include <cmath>

std::optional<int> StoredPortNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounds to nearest in the default rounding mode, ties to even: 2.5 becomes 2, 3.5 becomes 4.
    value = std::nearbyint(value);
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<int>(value);
}
