#pragma once

#include <QString>

// The number a text begins with, read with '.' as the decimal point whatever the locale;
// 0 when it begins with no number ("12 ms" is 12, "-3.5x" is -3.5, "abc" is 0).
double NumericValue(const QString& text);
