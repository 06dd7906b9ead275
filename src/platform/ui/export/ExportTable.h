#pragma once
// What an export writes: the rows of a model in the order a view shows them and the columns the
// view shows, in visual order, with caption, width and alignment. Tree models are walked depth
// first with every group expanded. Values are read on demand: a table holds no rows of its own.

#include <QAbstractItemModel>
#include <QFont>
#include <QString>
#include <QVariant>
#include <vector>

class QTableView;
class QTreeView;
class QHeaderView;

namespace mv {

struct ExportColumn {
    int modelColumn = 0;
    QString caption;
    int width = 100; ///< pixels, as the view shows it
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class ExportTable {
public:
    struct Row {
        QModelIndex parent;
        int row = 0;
        int level = 0;        ///< depth below the root; group rows have children
        bool hasChildren = false;
    };

    /// Every column of the model, captions from its horizontal header.
    explicit ExportTable(const QAbstractItemModel* model);
    ExportTable(const QAbstractItemModel* model, std::vector<ExportColumn> columns);
    /// The view's model, its visible columns in visual order with their widths.
    static ExportTable fromView(const QTableView& view);
    static ExportTable fromView(const QTreeView& view);

    const QAbstractItemModel* model() const { return m_model; }
    const std::vector<ExportColumn>& columns() const { return m_columns; }
    const std::vector<Row>& rows() const { return m_rows; }

    /// The role that gives a cell's typed value (Qt::EditRole unless the model has its own).
    int valueRole() const { return m_valueRole; }
    void setValueRole(int role) { m_valueRole = role; }

    /// The cell as shown.
    QString text(const Row& row, int column) const;
    /// The cell's typed value: numbers stay numbers, dates stay dates; the text when the value
    /// role gives nothing.
    QVariant value(const Row& row, int column) const;
    /// True when the value role gives nothing for the cell (a null field): an empty text is not null.
    bool isNull(const Row& row, int column) const;
    /// True for values that spreadsheets should keep as numbers.
    static bool isNumber(const QVariant& value);

    /// Re-reads the rows (the model changed since).
    void refreshRows();

private:
    static std::vector<ExportColumn> columnsOf(const QAbstractItemModel* model, const QHeaderView* header);
    void addRows(const QModelIndex& parent, int level);

    const QAbstractItemModel* m_model = nullptr;
    std::vector<ExportColumn> m_columns;
    std::vector<Row> m_rows;
    int m_valueRole = Qt::EditRole;
};

} // namespace mv
