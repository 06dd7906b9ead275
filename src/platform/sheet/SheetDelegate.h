#pragma once
// Paints a cell as the model gives it (background, font, colour), then lets the owner's paint
// hook draw over it; editing begins with a line edit, or a list when the combo hook asks so.

#include <QStyledItemDelegate>

namespace mv::sheet {

class SpreadsheetWidget;

class SheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SheetDelegate(SpreadsheetWidget* owner, int sheet, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    SpreadsheetWidget* m_owner;
    int m_sheet;
};

} // namespace mv::sheet
