#include "platform/screens.h"

#include <cstdint>
#include <limits>

namespace {

// Distance between two rectangles in pixels, squared; 0 when they touch or overlap.
std::int64_t gapSquared(const QRect& a, const QRect& b)
{
    // Edges as half-open ranges, so that side-by-side monitors do not both hold a shared edge.
    const std::int64_t aRight = std::int64_t(a.x()) + a.width(), aBottom = std::int64_t(a.y()) + a.height();
    const std::int64_t bRight = std::int64_t(b.x()) + b.width(), bBottom = std::int64_t(b.y()) + b.height();
    std::int64_t dx = 0, dy = 0;
    if (aRight <= b.x())
        dx = b.x() - aRight + 1;
    else if (bRight <= a.x())
        dx = a.x() - bRight + 1;
    if (aBottom <= b.y())
        dy = b.y() - aBottom + 1;
    else if (bBottom <= a.y())
        dy = a.y() - bBottom + 1;
    return dx * dx + dy * dy;
}

std::int64_t overlapArea(const QRect& a, const QRect& b)
{
    const QRect i = a.intersected(b);
    return i.isEmpty() ? 0 : std::int64_t(i.width()) * i.height();
}

} // namespace

int Screens::monitorFromRect(const QRect& rect)
{
    const std::vector<MonitorInfo> all = monitors();
    // An empty rectangle holds nothing; it is where its corner is.
    const QRect probe = rect.isEmpty() ? QRect(rect.topLeft(), QSize(1, 1)) : rect;
    int best = 0;
    std::int64_t bestArea = 0;
    for (const MonitorInfo& m : all) {
        const std::int64_t area = overlapArea(m.rect, probe);
        if (area > bestArea) {
            bestArea = area;
            best = m.handle;
        }
    }
    if (best)
        return best;
    std::int64_t bestGap = std::numeric_limits<std::int64_t>::max();
    for (const MonitorInfo& m : all) {
        const std::int64_t gap = gapSquared(m.rect, probe);
        if (gap < bestGap) {
            bestGap = gap;
            best = m.handle;
        }
    }
    return best;
}

int Screens::monitorFromPoint(QPoint point)
{
    return monitorFromRect(QRect(point, QSize(1, 1)));
}

int Screens::monitorFromWindow(quintptr window)
{
    const std::optional<QRect> r = windowRect(window);
    return r ? monitorFromRect(*r) : 0;
}

std::optional<QRect> Screens::monitorRect(int handle)
{
    for (const MonitorInfo& m : monitors())
        if (handle != 0 && m.handle == handle)
            return m.rect;
    return std::nullopt;
}
