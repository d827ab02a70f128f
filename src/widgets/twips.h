#pragma once

#include <QRect>

// Layouts are given in twips; 15 twips make a pixel at 96 dpi and Qt scales pixels beyond that.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
