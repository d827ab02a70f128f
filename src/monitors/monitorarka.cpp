#include "monitors/monitorarka.h"

#include "platform/gui/taskbar.h"
#include "widgets/fonts.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QShowEvent>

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
    setGeometry(monitor);
}

void monitorarka::showEvent(QShowEvent* event)
{
    // Sent before the window is mapped, while the window manager still reads its states.
    if (!event->spontaneous())
        KeepOffTaskbar(this);
    QWidget::showEvent(event);
}
