#pragma once
// The tree's editors, by the column's kind: a line edit (upper-casing as one types when the
// column asks for it), a date edit with a calendar popup showing ISO week numbers, a spin box,
// and a list-only colour combo of the X11 colours with swatches (values stored as 0x00BBGGRR).
// Cells are painted plainly (selection, the colour swatch, the elided text), without the style's
// per-cell layout: a page of the tree costs its texts, not a style query per cell.

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace mv::gantt {

class GanttDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    /// The editor open now, if any.
    QWidget* activeEditor() const { return m_editor.data(); }

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    mutable QPointer<QWidget> m_editor;
    /// The style's text margin, asked once.
    mutable int m_textMargin = -1;
};

} // namespace mv::gantt
