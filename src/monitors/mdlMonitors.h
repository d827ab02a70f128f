#pragma once

#include <QString>
#include <QtGui/qwindowdefs.h>
#include <cstdint>
#include <vector>

class Screens;
struct MonitorInfo;

// The table of attached monitors. Module state lives for the whole run; every EnumMonitors
// rewrites the entries from index 0, while VirtualScreen keeps growing.
namespace mdlMonitors {

// Flags in the table: -1 for yes, 0 for no.
constexpr std::int16_t Yes = -1;
constexpr std::int16_t No = 0;

struct MonitorEntry
{
    std::int32_t Handle = 0;
    std::int16_t IsPrimary = No;
    QString SizeTwips;  // "<WidthTwips> x <HeightTwips>"
    QString SizePixels; // "<WidthPixels> x <HeightPixels>"
    std::int32_t LeftTwips = 0;
    std::int32_t LeftPixels = 0;
    std::int32_t RightTwips = 0;
    std::int32_t RightPixels = 0;
    std::int32_t TopTwips = 0;
    std::int32_t TopPixels = 0;
    std::int32_t BottomTwips = 0;
    std::int32_t BottomPixels = 0;
    std::int32_t WidthPixels = 0;
    std::int32_t WidthTwips = 0;
    std::int32_t HeightPixels = 0;
    std::int32_t HeightTwips = 0;
    std::int16_t IsWindowMonitor = No;
    std::int16_t IsWindowRectMonitor = No;
    std::int16_t IsOriginMonitor = No;
};

// Pixels of the virtual screen; right and bottom lie just outside.
struct Rect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct VirtualScreenRect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    WId Window = 0; // the window given to the last EnumMonitors
};

extern std::int32_t MonitorCount;
extern std::vector<MonitorEntry> Monitors;
extern std::vector<Rect> MonitorRects;
extern VirtualScreenRect VirtualScreen;
extern std::int32_t TwipsX;
extern std::int32_t TwipsY;

// Fills the module state with the monitors attached now, for that window.
void EnumMonitors(Screens& screens, WId window);

// Enters one reported monitor at index *count and adds 1 to *count. Returns 1: go on.
int MonitorEnumProc(Screens& screens, const MonitorInfo& monitor, std::int32_t* count);

// To the nearest whole number, a half going to the even neighbour (7.5 to 8, 6.5 to 6).
std::int32_t RoundHalfEven(double value);

} // namespace mdlMonitors
