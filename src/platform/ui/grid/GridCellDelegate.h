#pragma once
// Paints the cells of a grid's views: picture and check-box columns (GridProxyModel's display
// kind) show only their picture or box, centred; every other cell as Qt paints it.

#include <QStyledItemDelegate>

namespace mv {

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace mv
