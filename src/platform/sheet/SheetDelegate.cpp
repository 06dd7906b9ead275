/*
 * Item delegate for one sheet of a spreadsheet widget. It paints through the standard delegate and
 * then the owner's paint hook. It creates, fills and reads back editors, choosing a combo box when
 * the owner's combo hook claims the cell. Both hooks are looked up on the owner at each call and
 * receive a CellContext built from the workbook.
 */
#include "SheetDelegate.h"

#include "SpreadsheetWidget.h"
#include "Workbook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace mv::sheet {

SheetDelegate::SheetDelegate(SpreadsheetWidget* owner, int sheet, QObject* parent)
    : QStyledItemDelegate(parent), m_owner(owner), m_sheet(sheet)
{
}

namespace {

// Builds the hook context; when the sheet index is out of range or the cell is missing, cell stays
// null and background invalid.
CellContext contextOf(const Workbook& book, int sheet, const QModelIndex& index)
{
    CellContext c;
    c.sheet = sheet;
    c.row = index.row();
    c.col = index.column();
    if (sheet < book.sheetCount())
        c.cell = book.sheet(sheet).cell(c.row, c.col);
    if (c.cell)
        c.background = c.cell->background;
    return c;
}

} // namespace

void SheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (CellPaintHook* hook = m_owner->cellPaintHook()) {
        // Saving and restoring keeps the hook's pen, brush and transform changes from reaching the
        // next cell painted.
        painter->save();
        hook->paintCell(*painter, option.rect, contextOf(m_owner->workbook(), m_sheet, index));
        painter->restore();
    }
}

QWidget* SheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (CellComboHook* hook = m_owner->cellComboHook()) {
        QStringList items;
        bool editable = false;
        // The hook fills items and editable; returning false falls through to a plain line edit.
        if (hook->comboForCell(contextOf(m_owner->workbook(), m_sheet, index), items, editable)) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("cellComboBox"));
            combo->setEditable(editable);
            combo->addItems(items);
            combo->setFrame(false);
            return combo;
        }
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("cellEditor"));
    edit->setFrame(false);
    Q_UNUSED(option);
    return edit;
}

void SheetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text matching an item selects it; an editable combo shows any other text as typed, and
        // a fixed combo with no match keeps its first item.
        const int at = combo->findText(text);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void SheetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

} // namespace mv::sheet
