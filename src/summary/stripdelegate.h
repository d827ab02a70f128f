#pragma once

#include <QStyledItemDelegate>

namespace summary {

// The last days of a device as a strip of small squares, oldest first: the worst state of each
// day, grey where it was not checked. Each state has its own mark besides its colour.
class StripDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int Square = 10;
    static constexpr int Gap = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace summary
