#pragma once
// A widget-free workbook: sheets by name, each a sparse grid of cells with a value, the text
// shown (and handed to whoever reads the sheet), bold, font colour and background. The
// spreadsheet widget shows and edits one; readers and writers fill and save it.
//
// Rows and columns are zero-based. Every change made through Sheet is announced by the owning
// Workbook (sheetChanged), so that views repaint; a batch inside beginUpdate()/endUpdate() is
// announced once.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace mv::sheet {

/// The largest sheet we hold: what a spreadsheet file may have.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;

struct Cell {
    /// double, bool, QString, QDateTime (naive, Qt::UTC) or QTime; invalid when only styled.
    QVariant value;
    QString text;
    bool bold = false;
    QColor fontColor;  ///< invalid: the default colour
    QColor background; ///< invalid: none
};

class Workbook;

class Sheet {
public:
    QString name() const { return m_name; }

    /// -1 when the sheet has no cell.
    int lastRow() const { return m_lastRow; }
    int lastCol() const { return m_lastCol; }
    bool cellExists(int row, int col) const { return m_cells.contains(key(row, col)); }
    /// Null when the cell does not exist.
    const Cell* cell(int row, int col) const;
    /// The cell's text; empty for a missing cell.
    QString text(int row, int col) const;

    /// The cell, made empty where it did not exist.
    Cell& createCell(int row, int col);
    /// Value and its text (cellText); styles stay.
    void setValue(int row, int col, const QVariant& value);
    /// A text as typed: it becomes the value as well.
    void setText(int row, int col, const QString& text);
    /// Replaces or (with nullptr) removes the cell: what undo puts back.
    void putCell(int row, int col, const Cell* cell);
    void setBold(int row, int col, bool bold);
    void setFontColor(int row, int col, const QColor& color);
    void setBackground(int row, int col, const QColor& color);
    void clear();

    bool firstRowFrozen() const { return m_firstRowFrozen; }
    void setFirstRowFrozen(bool frozen);

    /// Every cell, keyed by key(row, col); for writers and bulk readers.
    const QHash<quint64, Cell>& cells() const { return m_cells; }
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    static int rowOf(quint64 key) { return int(key >> 32); }
    static int colOf(quint64 key) { return int(key & 0xffffffffu); }

    /// Reserves room for a reader that knows how many cells come.
    void reserve(qsizetype cells) { m_cells.reserve(cells); }

private:
    friend class Workbook;
    Sheet(Workbook* owner, QString name) : m_owner(owner), m_name(std::move(name)) {}
    void touched(int row, int col);
    void recomputeExtent();

    Workbook* m_owner;
    QString m_name;
    QHash<quint64, Cell> m_cells;
    int m_lastRow = -1;
    int m_lastCol = -1;
    bool m_firstRowFrozen = false;
};

class Workbook : public QObject {
    Q_OBJECT
public:
    explicit Workbook(QObject* parent = nullptr);
    ~Workbook() override;

    int sheetCount() const { return int(m_sheets.size()); }
    Sheet& sheet(int index) { return *m_sheets.at(size_t(index)); }
    const Sheet& sheet(int index) const { return *m_sheets.at(size_t(index)); }
    /// -1 when no sheet has that name (names compare case-insensitively, as spreadsheets do).
    int indexOf(const QString& name) const;
    Sheet* sheetByName(const QString& name);

    /// A new last sheet; a taken name raises EListError.
    Sheet& addSheet(const QString& name);
    void renameSheet(int index, const QString& name);

    int activeIndex() const { return m_active; }
    void setActiveIndex(int index);
    Sheet& activeSheet() { return sheet(m_active); }
    const Sheet& activeSheet() const { return sheet(m_active); }
    void renameActiveSheet(const QString& name) { renameSheet(m_active, name); }

    /// Down to one empty sheet with that name.
    void clear(const QString& firstSheetName = QStringLiteral("Plan1"));
    /// Takes the other's sheets and active sheet; the other is left empty (as after clear).
    void replaceWith(Workbook& other);

    /// Changes until the matching endUpdate() are announced once, as whole sheets.
    void beginUpdate();
    void endUpdate();

Q_SIGNALS:
    /// Cells of sheet `index` changed (rows/cols from..to, inclusive; -1 to -1 for the whole sheet).
    void sheetChanged(int index, int firstRow, int firstCol, int lastRow, int lastCol);
    /// Sheets were added, removed or replaced.
    void structureChanged();
    void sheetRenamed(int index);
    void activeChanged(int index);

private:
    friend class Sheet;
    void notify(const Sheet* sheet, int row, int col);
    int indexOf(const Sheet* sheet) const;

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    int m_active = 0;
    int m_updating = 0;
    QList<int> m_dirty;
    bool m_structureDirty = false;
};

} // namespace mv::sheet
