#pragma once
// Paints the cells of a grid's views: picture and check-box columns (GridProxyModel's display
// kind) show only their picture, centred, or their box, placed by the cell's alignment; every
// other cell as Qt paints it. A click on a box that takes clicks, or Space on its cell, turns it.
// A typed text the field refuses is not lost: the cell's editor opens again holding it.

#include <QPersistentModelIndex>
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
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    /// Where a check-box cell's box is drawn.
    static QRect checkBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index);

private:
    mutable QPersistentModelIndex m_refusedIndex;
    mutable QString m_refusedText;
};

} // namespace mv
