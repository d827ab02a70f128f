#include "platform/gui/qtscreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

const char* const handleProperty = "vorkastaMonitorHandle";

// Kept on the screen object itself, so a handle dies with its screen and is never reused.
int handleOf(QScreen* screen)
{
    static int lastHandle = 0;
    bool ok = false;
    const int h = screen->property(handleProperty).toInt(&ok);
    if (ok && h != 0)
        return h;
    screen->setProperty(handleProperty, ++lastHandle);
    return lastHandle;
}

double twipsPerPixel(qreal dpi)
{
    // 1440 twips to the inch; a screen that reports no dpi is taken as the usual 96.
    return dpi > 0 && std::isfinite(dpi) ? 1440.0 / dpi : 15.0;
}

} // namespace

std::vector<MonitorInfo> QtScreens::monitors()
{
    // Qt moves the primary screen to the front of screens(); the siblings keep the window
    // system's own order (on X11 the server's list of monitors).
    QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> ordered;
    if (primary)
        ordered = primary->virtualSiblings();
    for (QScreen* s : QGuiApplication::screens())
        if (!ordered.contains(s))
            ordered << s;

    // Wayland's core protocol knows no primary output: Qt calls the first one primary, and the
    // desktop may call another one so. None is named there.
    const bool knowsPrimary = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    std::vector<MonitorInfo> result;
    result.reserve(ordered.size());
    for (QScreen* s : ordered)
        result.push_back({handleOf(s), s->geometry(), knowsPrimary && s == primary});
    return result;
}

std::optional<QRect> QtScreens::windowRect(quintptr window)
{
    QWidget* w = window ? QWidget::find(window) : nullptr;
    if (!w)
        return std::nullopt;
    return w->window()->frameGeometry();
}

double QtScreens::twipsPerPixelX()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return twipsPerPixel(s ? s->logicalDotsPerInchX() : 0);
}

double QtScreens::twipsPerPixelY()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return twipsPerPixel(s ? s->logicalDotsPerInchY() : 0);
}
