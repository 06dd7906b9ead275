/*
 * Presents a PivotModel as a flat Qt table: each row is one of the pivot's row lines and each
 * column one of its column lines. A cell is asked from the pivot by the row line's node, the
 * column line's node and the column line's data field. Header views get the lines themselves
 * through LineRole. When the pivot reports it is stale, the whole model is reset and the
 * display-read counter starts again from zero.
 */
#include "PivotTableModel.h"

#include "PivotModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace mv {

namespace {
// Shared empty line returned for out-of-range sections, so rowLine and columnLine can always hand
// back a reference.
const PivotLine noLine{};
}

PivotTableModel::PivotTableModel(PivotModel* pivot, QObject* parent) : QAbstractTableModel(parent), m_pivot(pivot)
{
    connect(pivot, &PivotModel::stale, this, [this] {
        beginResetModel();
        m_cellReads = 0;
        endResetModel();
    });
}

const PivotLine& PivotTableModel::rowLine(int row) const
{
    const auto& lines = m_pivot->rowLines();
    return row >= 0 && size_t(row) < lines.size() ? lines[size_t(row)] : noLine;
}

const PivotLine& PivotTableModel::columnLine(int column) const
{
    const auto& lines = m_pivot->columnLines();
    return column >= 0 && size_t(column) < lines.size() ? lines[size_t(column)] : noLine;
}

int PivotTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_pivot ? 0 : int(m_pivot->rowLines().size());
}

int PivotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_pivot ? 0 : int(m_pivot->columnLines().size());
}

QVariant PivotTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_pivot || !index.isValid())
        return {};
    const PivotLine& r = rowLine(index.row());
    const PivotLine& c = columnLine(index.column());
    switch (role) {
    case Qt::DisplayRole:
        ++m_cellReads;
        return m_pivot->cellText(r.node, c.node, c.dataField);
    case ValueRole:
        return m_pivot->cell(r.node, c.node, c.dataField);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Subtotal and total lines in either direction get a grey background; only cells where both
    // lines are plain values stay unpainted.
    case Qt::BackgroundRole:
        if (r.kind != PivotLine::Value || c.kind != PivotLine::Value)
            return QBrush(QColor(0xee, 0xee, 0xee));
        return {};
    case Qt::FontRole:
        if (r.kind == PivotLine::GrandTotal || c.kind == PivotLine::GrandTotal) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant PivotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_pivot)
        return {};
    const bool rows = orientation == Qt::Vertical;
    const PivotLine& line = rows ? rowLine(section) : columnLine(section);
    if (role == Qt::DisplayRole)
        return m_pivot->lineText(line, rows);
    if (role == LineRole)
        return QVariant::fromValue(static_cast<const void*>(&line));
    return {};
}

} // namespace mv
