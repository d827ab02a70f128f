#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>
#include <optional>
#include <vector>

// Windows are named by their native id (a WId), which needs no window toolkit here.

// One monitor as the window system reports it. A handle stays the same for a monitor as long as
// it is attached; it is never 0 and never given to another monitor.
struct MonitorInfo
{
    int handle = 0;
    QRect rect;           // in virtual-screen pixels
    bool primary = false; // the window system names it primary (X11 does; Wayland names none)
};

// The attached monitors and the screen metrics. The monitor of a window, rectangle or point is
// decided here once, from monitors(), so every implementation picks it the same way.
class Screens
{
public:
    virtual ~Screens() = default;

    // The monitors in the order the window system reports them.
    virtual std::vector<MonitorInfo> monitors() = 0;

    // A window's outer bounds in virtual-screen pixels; nothing when there is no such window.
    virtual std::optional<QRect> windowRect(quintptr window) = 0;

    // Twips in one pixel across and down; may carry a fraction.
    virtual double twipsPerPixelX() = 0;
    virtual double twipsPerPixelY() = 0;

    // The monitor holding the largest part of the rectangle, else the nearest one; an empty
    // rectangle counts by its corner. 0 when there is no monitor at all.
    int monitorFromRect(const QRect& rect);
    // The monitor holding the point, else the nearest one; 0 when there is no monitor at all.
    int monitorFromPoint(QPoint point);
    // The monitor of the window's rectangle; 0 when there is no such window.
    int monitorFromWindow(quintptr window);
    // The bounds of the monitor with that handle, if it is still attached.
    std::optional<QRect> monitorRect(int handle);
};
