/*
 * Paints a push button by hand: a flat fill in its own colour, a Windows-style bevel over it, the
 * caption word-wrapped and centred in captionRect(), and a focus frame inside the edge.
 * captionFits() measures the wrapped caption with the same flags and area the painter uses, so a
 * layout can check a caption before it is shown.
 */
#include "widgets/wrapbutton.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace {
constexpr int captionFlags = Qt::AlignCenter | Qt::TextWordWrap;
}

WrapButton::WrapButton(const QString& caption, const QColor& background, QWidget* parent)
    : QPushButton(caption, parent), m_background(background)
{
}

QRect WrapButton::captionRect() const
{
    // Full height: three lines of a 9.75 pt caption take the whole of a 45-pixel button.
    return rect().adjusted(2, 0, -2, 0);
}

bool WrapButton::captionFits() const
{
    const QRect area = captionRect();
    const QRect needed = fontMetrics().boundingRect(area, captionFlags, text());
    return area.contains(needed);
}

void WrapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A checked button is drawn sunken like a pressed one, and its caption moves one pixel down
    // and right with the bevel.
    const bool down = isDown() || isChecked();
    p.fillRect(rect(), m_background);
    QPalette bevel = palette();
    bevel.setColor(QPalette::Button, m_background);
    qDrawWinButton(&p, rect(), bevel, down, nullptr);

    QRect area = captionRect();
    if (down)
        area.translate(1, 1);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(area, captionFlags, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
