/*
 * Describes a model for export as a column list and a flat list of rows. The columns come from a
 * header view (visual order, hidden sections skipped, pixel widths) or from the model alone. Rows
 * are collected once, depth first, as (parent, row, level) records. The texts and values of cells
 * are fetched from the model each time they are asked for, so the table reflects the model's
 * current data but not rows added since the last refreshRows().
 */
#include "ExportTable.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

namespace mv {

namespace {
// Alignment is taken from the header first, then from the first row's cell, and otherwise defaults
// to left and vertically centred. Only row 0 is sampled.
Qt::Alignment columnAlignment(const QAbstractItemModel* model, int column)
{
    const QVariant a = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    if (a.isValid())
        return Qt::Alignment(a.toInt());
    if (model->rowCount() > 0) {
        const QVariant c = model->index(0, column).data(Qt::TextAlignmentRole);
        if (c.isValid())
            return Qt::Alignment(c.toInt());
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}
} // namespace

// Without a header, every model column is taken in model order, each with the default width.
ExportTable::ExportTable(const QAbstractItemModel* model)
    : ExportTable(model, columnsOf(model, nullptr))
{
}

ExportTable::ExportTable(const QAbstractItemModel* model, std::vector<ExportColumn> columns)
    : m_model(model), m_columns(std::move(columns))
{
    // Rows are collected here once; after the model changes, refreshRows() must be called again.
    refreshRows();
}

ExportTable ExportTable::fromView(const QTableView& view)
{
    return ExportTable(view.model(), columnsOf(view.model(), view.horizontalHeader()));
}

ExportTable ExportTable::fromView(const QTreeView& view)
{
    return ExportTable(view.model(), columnsOf(view.model(), view.header()));
}

std::vector<ExportColumn> ExportTable::columnsOf(const QAbstractItemModel* model, const QHeaderView* header)
{
    std::vector<ExportColumn> result;
    if (!model)
        return result;
    const int n = model->columnCount();
    for (int visual = 0; visual < n; ++visual) {
        // Maps a visual position to a model column. For example, if the user dragged column 2 to
        // the front, visual 0 gives logical 2. Invalid and hidden sections are skipped.
        const int logical = header ? header->logicalIndex(visual) : visual;
        if (logical < 0 || (header && header->isSectionHidden(logical)))
            continue;
        ExportColumn c;
        c.modelColumn = logical;
        c.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (header)
            c.width = header->sectionSize(logical);
        c.alignment = columnAlignment(model, logical);
        result.push_back(std::move(c));
    }
    return result;
}

void ExportTable::refreshRows()
{
    m_rows.clear();
    // A null model leaves the table with no rows.
    if (m_model)
        addRows(QModelIndex(), 0);
}

void ExportTable::addRows(const QModelIndex& parent, int level)
{
    const int n = m_model->rowCount(parent);
    m_rows.reserve(m_rows.size() + size_t(n));
    for (int r = 0; r < n; ++r) {
        // Children are checked on column 0. Each row is pushed before its children, so a group row
        // always comes before its members.
        const QModelIndex first = m_model->index(r, 0, parent);
        const bool children = m_model->hasChildren(first);
        m_rows.push_back(Row{parent, r, level, children});
        if (children)
            addRows(first, level + 1);
    }
}

QString ExportTable::text(const Row& row, int column) const
{
    // `column` indexes the exported columns, not the model's columns.
    return m_model->index(row.row, m_columns[size_t(column)].modelColumn, row.parent).data(Qt::DisplayRole).toString();
}

QVariant ExportTable::value(const Row& row, int column) const
{
    const QModelIndex i = m_model->index(row.row, m_columns[size_t(column)].modelColumn, row.parent);
    // isNull only asks the value role, so a cell with display text but no value is null even
    // though this returns its text.
    QVariant v = i.data(m_valueRole);
    if (!v.isValid())
        v = i.data(Qt::DisplayRole);
    return v;
}

bool ExportTable::isNull(const Row& row, int column) const
{
    return !m_model->index(row.row, m_columns[size_t(column)].modelColumn, row.parent).data(m_valueRole).isValid();
}

bool ExportTable::isNumber(const QVariant& value)
{
    // Only built-in integer and floating types count. Bools, strings and dates are not numbers.
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace mv
