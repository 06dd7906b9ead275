#pragma once
// The tree's editors, by the column's kind: a line edit (upper-casing as one types when the
// column asks for it), a date edit with a calendar popup showing ISO week numbers, a spin box,
// and a list-only colour combo of the X11 colours with swatches (values stored as 0x00BBGGRR).

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace mv::gantt {

class GanttDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    /// The editor open now, if any.
    QWidget* activeEditor() const { return m_editor.data(); }

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    mutable QPointer<QWidget> m_editor;
};

} // namespace mv::gantt
