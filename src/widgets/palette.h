#pragma once

#include <QColor>

// The till's colours, by name, for every window.
namespace palette {

inline const QColor LightRed(255, 128, 128);   // KAPAT
inline const QColor LightGreen(128, 255, 128); // settings and save buttons
inline const QColor Orange(255, 192, 128);
inline const QColor Pink(255, 192, 192);
inline const QColor PaleYellow(255, 255, 192); // printer slots
inline const QColor Lavender(192, 192, 255);   // printer settings dialog
inline const QColor LightGrey(224, 224, 224);  // heading text, display frame
inline const QColor Red(255, 0, 0);            // a failed test
inline const QColor Green(0, 255, 0);          // a passed test

} // namespace palette
