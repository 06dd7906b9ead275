#pragma once
// Paints the cells of a grid's views: picture and check-box columns (GridProxyModel's display
// kind) show only their picture, centred, or their box, placed by the cell's alignment; every
// other cell as Qt paints it. A click on a box that takes clicks, or Space on its cell, turns it.

#include <QStyledItemDelegate>

namespace mv {

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// Where a check-box cell's box is drawn.
    static QRect checkBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index);
};

} // namespace mv
