#include "monitors/mdlMonitors.h"

#include "platform/screens.h"

#include <cmath>
#include <limits>

namespace mdlMonitors {

std::int32_t MonitorCount = 0;
std::vector<MonitorEntry> Monitors;
std::vector<Rect> MonitorRects;
VirtualScreenRect VirtualScreen;
std::int32_t TwipsX = 0;
std::int32_t TwipsY = 0;

namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// A 32-bit product; one that does not fit stops at the nearest limit instead of wrapping.
std::int32_t times(std::int32_t a, std::int32_t b)
{
    const std::int64_t p = std::int64_t(a) * b;
    return p > int32Max ? int32Max : p < int32Min ? int32Min : std::int32_t(p);
}

std::int32_t minus(std::int32_t a, std::int32_t b)
{
    const std::int64_t d = std::int64_t(a) - b;
    return d > int32Max ? int32Max : d < int32Min ? int32Min : std::int32_t(d);
}

bool isEmpty(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return right <= left || bottom <= top;
}

// The smallest rectangle holding both; an empty one adds nothing.
void unionInto(VirtualScreenRect& target, const Rect& r)
{
    if (isEmpty(r.Left, r.Top, r.Right, r.Bottom))
        return;
    if (isEmpty(target.Left, target.Top, target.Right, target.Bottom)) {
        target.Left = r.Left;
        target.Top = r.Top;
        target.Right = r.Right;
        target.Bottom = r.Bottom;
        return;
    }
    target.Left = std::min(target.Left, r.Left);
    target.Top = std::min(target.Top, r.Top);
    target.Right = std::max(target.Right, r.Right);
    target.Bottom = std::max(target.Bottom, r.Bottom);
}

std::int16_t flag(bool yes)
{
    return yes ? Yes : No;
}

std::int32_t edge(std::int64_t v)
{
    return v > int32Max ? int32Max : v < int32Min ? int32Min : std::int32_t(v);
}

} // namespace

std::int32_t RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(int32Max))
        return int32Max;
    if (value <= double(int32Min))
        return int32Min;
    const double down = std::floor(value);
    const double rest = value - down;
    double r = rest < 0.5 ? down : rest > 0.5 ? down + 1 : (std::fmod(down, 2.0) == 0 ? down : down + 1);
    return std::int32_t(r);
}

void EnumMonitors(Screens& screens, WId window)
{
    MonitorCount = 0;
    VirtualScreen.Window = window;
    TwipsX = RoundHalfEven(screens.twipsPerPixelX());
    TwipsY = RoundHalfEven(screens.twipsPerPixelY());
    // The list is taken once, so a monitor unplugged meanwhile cannot leave a half-filled table.
    for (const MonitorInfo& m : screens.monitors())
        if (MonitorEnumProc(screens, m, &MonitorCount) != 1)
            break;
}

int MonitorEnumProc(Screens& screens, const MonitorInfo& monitor, std::int32_t* count)
{
    const std::int32_t n = *count;
    if (n < 0)
        return 0;
    // Each call cuts the tables to n + 1 entries, so a run that finds fewer monitors than the
    // last one leaves none of the old entries behind.
    MonitorRects.resize(std::size_t(n) + 1);
    Monitors.resize(std::size_t(n) + 1);

    const QRect& q = monitor.rect;
    Rect& r = MonitorRects[n];
    r.Left = q.x();
    r.Top = q.y();
    r.Right = edge(std::int64_t(q.x()) + q.width());
    r.Bottom = edge(std::int64_t(q.y()) + q.height());
    unionInto(VirtualScreen, r);

    MonitorEntry& e = Monitors[n];
    e.Handle = monitor.handle;
    e.IsPrimary = flag(monitor.primary);
    e.IsWindowMonitor = flag(monitor.handle == screens.monitorFromWindow(VirtualScreen.Window));
    e.IsOriginMonitor = flag(monitor.handle == screens.monitorFromPoint(QPoint(0, 0)));
    // A window that cannot be read gives an all-zero rectangle, which lies at the origin.
    const QRect windowRect = screens.windowRect(VirtualScreen.Window).value_or(QRect(0, 0, 0, 0));
    e.IsWindowRectMonitor = flag(monitor.handle == screens.monitorFromRect(windowRect));

    e.LeftPixels = r.Left;
    e.LeftTwips = times(e.LeftPixels, TwipsX);
    e.RightPixels = r.Right;
    e.RightTwips = times(e.RightPixels, TwipsX);
    e.TopPixels = r.Top;
    e.TopTwips = times(e.TopPixels, TwipsY);
    e.BottomPixels = r.Bottom;
    e.BottomTwips = times(e.BottomPixels, TwipsY);
    e.HeightPixels = minus(r.Bottom, r.Top);
    e.HeightTwips = times(e.HeightPixels, TwipsY);
    e.WidthPixels = minus(r.Right, r.Left);
    e.WidthTwips = times(e.WidthPixels, TwipsX);
    e.SizeTwips = QString::number(e.WidthTwips) + QStringLiteral(" x ") + QString::number(e.HeightTwips);
    e.SizePixels = QString::number(e.WidthPixels) + QStringLiteral(" x ") + QString::number(e.HeightPixels);

    *count = n + 1;
    return 1;
}

} // namespace mdlMonitors
