#include "console/numericvalue.h"

double NumericValue(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    const qsizetype digitsFrom = i;
    // unicode() < 128 refuses other scripts' digits, which isDigit accepts.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    bool anyDigit = i > digitsFrom;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        const qsizetype dot = i++;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        if (i == dot + 1 && !anyDigit)
            return 0;
        anyDigit = anyDigit || i > dot + 1;
    }
    if (!anyDigit)
        return 0;
    return t.first(i).toDouble();
}
