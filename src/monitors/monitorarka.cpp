#include "monitors/monitorarka.h"

#include "widgets/fonts.h"
#include "widgets/twips.h"

#include <QLabel>

monitorarka::monitorarka(QWidget* parent)
    // A tool window has no taskbar button; without a frame it has no title bar either.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("monitorarka"));
    setGeometry(twipsRect(525, 525, 9075, 6450));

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

void monitorarka::coverMonitor(const QRect& monitor)
{
    setGeometry(monitor);
}
