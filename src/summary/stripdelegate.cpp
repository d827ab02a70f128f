/*
 * Paints a cell's DaysRole list as a row of small squares, one per day, and sizes the cell to hold
 * DaysShown of them. A cell with no such list gets the standard painting and size hint.
 */
#include "summary/stripdelegate.h"

#include "devices/verdict.h"
#include "summary/summarymodel.h"
#include "widgets/palette.h"

#include <QApplication>
#include <QPainter>

namespace summary {

void StripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    const QVariantList days = index.data(SummaryModel::DaysRole).toList();
    // An empty or absent list means an ordinary text cell.
    if (days.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background and selection without its text, which is only for screen readers.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Centres the squares vertically: a row 20 pixels high puts them 5 pixels below its top.
    const int top = option.rect.top() + (option.rect.height() - Square) / 2;
    int left = option.rect.left() + 4;
    for (const QVariant& day : days) {
        // Square - 1 because a one-pixel pen without antialiasing draws one pixel past the
        // rectangle's width and height, so each outlined square covers exactly Square pixels.
        const QRect r(left, top, Square - 1, Square - 1);
        painter->setPen(QColor(96, 96, 96));
        // Any value besides Ok, Warning and Failed, including the -1 the model gives an unchecked
        // day, gets the plain grey square.
        switch (day.toInt()) {
        case int(devices::State::Ok):
            painter->fillRect(r, QColor(0, 176, 0));
            painter->drawRect(r);
            break;
        case int(devices::State::Warning):
            // Half full: the lower half.
            painter->fillRect(r, palette::LightGrey);
            painter->fillRect(r.adjusted(0, r.height() / 2, 0, 0), QColor(255, 150, 0));
            painter->drawRect(r);
            break;
        case int(devices::State::Failed):
            painter->fillRect(r, palette::Red);
            painter->drawRect(r);
            painter->setPen(Qt::white);
            // The cross is drawn 2 pixels inside the border so it does not overwrite the outline.
            painter->drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
            painter->drawLine(r.topRight() + QPoint(-2, 2), r.bottomLeft() + QPoint(2, -2));
            break;
        default:
            painter->fillRect(r, palette::LightGrey);
            painter->drawRect(r);
            break;
        }
        // Each square moves the next one on by 12 pixels: the third starts 4 + 24 pixels from the
        // cell's left.
        left += Square + Gap;
    }
    painter->restore();
}

QSize StripDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(SummaryModel::DaysRole).toList().isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    // 4 pixels of margin on each side; the trailing gap after the last square is counted too, and
    // the height is Square + 8 = 18.
    return QSize(8 + DaysShown * (Square + Gap), Square + 8);
}

} // namespace summary
