/*
 * Builds captions at fixed geometry: a word-wrapped label, the same with its own font and
 * alignment, and a heading with light grey text on a filled black background.
 */
#include "widgets/labels.h"

#include "widgets/fonts.h"
#include "widgets/palette.h"

#include <QLabel>

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setWordWrap(true);
    return l;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& r, const QFont& font,
                  Qt::Alignment align)
{
    QLabel* l = makeLabel(parent, text, r);
    l->setFont(font);
    l->setAlignment(align | Qt::AlignTop);
    return l;
}

QLabel* makeHeading(QWidget* parent, const QString& text, const QRect& r, double points)
{
    QLabel* l = makeLabel(parent, text, r, LayoutFont(QStringLiteral("Tahoma"), points));
    // Without autoFillBackground the label does not paint its Window colour, and the black would
    // not show behind the text.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, palette::LightGrey);
    l->setPalette(p);
    return l;
}
