#pragma once
// Cell editors for grid columns whose field is not edited as its plain text: a time of day kept
// in a date-time field ("HH:mm:ss" in every locale; the day is kept, a new value takes day zero,
// 30/12/1899), and a rich-text (RTF) field shown and edited as its text, written back as minimal
// RTF only when the text changed (a plain value stays plain). Set on a view's column with
// setColumnDelegate.

#include "GridCellDelegate.h"

class QAbstractItemView;

namespace mv {

class GridTimeDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    using GridCellDelegate::GridCellDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class GridRtfTextDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    using GridCellDelegate::GridCellDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

/// Puts `delegate` on the column of `view` that shows `fieldName` (by the model's field-name role).
void setColumnDelegate(QAbstractItemView& view, const QString& fieldName, QAbstractItemDelegate* delegate);

} // namespace mv
