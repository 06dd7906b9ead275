/*
 * Table model over one sheet of a Workbook. Its size starts as the used area plus a margin,
 * bounded below and above, grows as the workbook reports changes and never shrinks. Reads go
 * straight to the workbook's cells. Edits are handed to the spreadsheet widget, and their effect
 * comes back through the workbook's sheetChanged signal.
 */
#include "SheetModel.h"

#include "SpreadsheetWidget.h"
#include "Workbook.h"

#include <QFont>

namespace mv::sheet {

namespace {
// At least 100 rows and 26 columns, and 50 rows and 5 columns beyond the last used cell.
constexpr int minRows = 100;
constexpr int minCols = 26;
constexpr int rowMargin = 50;
constexpr int colMargin = 5;
}

SheetModel::SheetModel(Workbook* book, int sheet, SpreadsheetWidget* owner, QObject* parent)
    : QAbstractTableModel(parent), m_book(book), m_sheet(sheet), m_owner(owner)
{
    const Sheet& s = book->sheet(sheet);
    // E.g. a last row of 9 gives 60, raised to 100; a last row of 199 gives 250.
    m_rows = std::min(maxRows, std::max(minRows, s.lastRow() + 1 + rowMargin));
    m_cols = std::min(maxColumns, std::max(minCols, s.lastCol() + 1 + colMargin));
    connect(book, &Workbook::sheetChanged, this, &SheetModel::onSheetChanged);
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Cell* cell = m_book->sheet(m_sheet).cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Only display reads are counted, the figure displayReads reports.
        ++m_reads;
        return cell ? QVariant(cell->text) : QVariant();
    case Qt::EditRole: return cell ? cell->text : QString();
    case Qt::FontRole:
        if (cell && cell->bold) {
            QFont f = m_font;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole: return cell && cell->fontColor.isValid() ? QVariant(cell->fontColor) : QVariant();
    case Qt::BackgroundRole: return cell && cell->background.isValid() ? QVariant(cell->background) : QVariant();
    default: return {};
    }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_owner)
        return false;
    // The model changes nothing itself and returns true once the text is handed over; it returns
    // false when the widget is gone or the role is not EditRole.
    m_owner->setCellTextByUser(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return orientation == Qt::Horizontal ? QVariant(columnLetters(section)) : QVariant(section + 1);
}

void SheetModel::setBaseFont(const QFont& font)
{
    m_font = font;
    Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_cols - 1), {Qt::FontRole});
}

QString SheetModel::columnLetters(int col)
{
    QString s;
    // Bijective base 26: column 0 gives A, 25 gives Z, 26 gives AA (n = 27, then n = 1), 701 gives
    // ZZ.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

void SheetModel::growTo(int lastRow, int lastCol)
{
    // Only growth is applied: the new rows or columns are inserted after the current ones.
    const int rows = std::min(maxRows, lastRow + 1 + rowMargin);
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    const int cols = std::min(maxColumns, lastCol + 1 + colMargin);
    if (cols > m_cols) {
        beginInsertColumns({}, m_cols, cols - 1);
        m_cols = cols;
        endInsertColumns();
    }
}

void SheetModel::onSheetChanged(int sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (sheet != m_sheet)
        return;
    const Sheet& s = m_book->sheet(m_sheet);
    // Grows first so the changed range exists when dataChanged is sent.
    growTo(s.lastRow(), s.lastCol());
    // A negative first row marks a change to the whole sheet.
    if (firstRow < 0) {
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_cols - 1));
        return;
    }
    // A range past the capped size is not announced.
    if (lastRow < m_rows && lastCol < m_cols)
        Q_EMIT dataChanged(index(firstRow, firstCol), index(lastRow, lastCol));
}

} // namespace mv::sheet
