#pragma once
// The table model of one sheet of a Workbook: texts, bold, font colour and background as the
// cells hold them, lettered column headers, and a margin of empty rows and columns to type
// into. Edits go back through the spreadsheet widget, so that each one is an undo step.

#include <QAbstractTableModel>
#include <QFont>
#include <QPointer>

namespace mv::sheet {

class Workbook;
class SpreadsheetWidget;

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SheetModel(Workbook* book, int sheet, SpreadsheetWidget* owner, QObject* parent = nullptr);

    int sheetIndex() const { return m_sheet; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The font bold cells are shown in (the view's, zoomed).
    void setBaseFont(const QFont& font);

    /// "A", "Z", "AA", ... for a zero-based column.
    static QString columnLetters(int col);

    /// Cells read for display since the last reset (what the view painted).
    qint64 displayReads() const { return m_reads; }
    void resetDisplayReads() { m_reads = 0; }

private:
    void onSheetChanged(int sheet, int firstRow, int firstCol, int lastRow, int lastCol);
    void growTo(int lastRow, int lastCol);

    Workbook* m_book;
    int m_sheet;
    QPointer<SpreadsheetWidget> m_owner;
    QFont m_font;
    int m_rows = 0;
    int m_cols = 0;
    mutable qint64 m_reads = 0;
};

} // namespace mv::sheet
