#include "monitors/monitorarka.h"

#include "platform/gui/taskbar.h"
#include "widgets/fonts.h"
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace {

// The screen with exactly these bounds, else the one holding the most of them.
QScreen* screenWith(const QRect& bounds)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->geometry() == bounds)
            return s;
        const QRect common = s->geometry().intersected(bounds);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

} // namespace

monitorarka::monitorarka(QWidget* parent)
    // A plain window, not a tool window: a tool window stays above the program's other windows,
    // so on the main window's monitor it would hide the main window for good. Without a frame
    // it has no title bar; the taskbar button is taken away when it is shown.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("monitorarka"));
    setGeometry(restoredBounds());

    // The label keeps its place and size whatever size the window takes; it fills no
    // background of its own, so the window shows through.
    Label1 = new QLabel(QStringLiteral("2. EKRAN"), this);
    Label1->setGeometry(twipsRect(360, 480, 8055, 5295));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    QFont font = LayoutFont(QStringLiteral("Arial Black"), 48);
    font.setWeight(QFont::Black);
    Label1->setFont(font);
}

QRect monitorarka::restoredBounds()
{
    return twipsRect(525, 525, 9075, 6450);
}

void monitorarka::coverMonitor(const QRect& monitor)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        setGeometry(monitor);
        return;
    }
    // Qt asks the compositor for full screen on the output of the window's screen, so that
    // screen is set first. A shown window keeps its output: it is hidden, to be shown anew there.
    QScreen* target = screenWith(monitor);
    if (isVisible() && target && screen() != target)
        hide();
    if (target)
        setScreen(target);
    setGeometry(monitor);
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void monitorarka::showEvent(QShowEvent* event)
{
    // Sent before the window is mapped, while the window manager still reads its states.
    if (!event->spontaneous())
        KeepOffTaskbar(this);
    QWidget::showEvent(event);
}
