#pragma once
// Columns of the editor's grids that are not plain text: an integer flag shown and toggled as a
// check box, and a date typed through an input mask.

#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

/// Puts `delegate` on the model column of the field `campo` (by field name), taking it off any
/// other column first; run again after the dataset opens, since the columns follow the fields.
void DefinirDelegateDoCampo(QAbstractItemView& grade, const QString& campo, QAbstractItemDelegate* delegate);

/// A 0/1 column painted as a check box; a click on the cell or Space toggles it.
class TColunaCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// Replaces the plain toggle (the row is already current); empty: the cell gets 1 or 0.
    std::function<void(const QModelIndex& index)> AoAlternar;
    /// The box may change for this row; empty: whenever the cell is editable.
    std::function<bool(const QModelIndex& index)> PodeAlternar;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void alternar(QAbstractItemModel* model, const QModelIndex& index);
};

/// A date column edited as "dd/mm/aa" in a masked line (two-digit years fall in 2000-2099 unless
/// that lies more than 50 years ahead); the time of day of the stored value is kept.
class TColunaDataMascaraDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// The editor's input mask.
    static QString Mascara();

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
