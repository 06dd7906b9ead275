/*
 * Converts between y positions in the chart's row area and row numbers, using each controller's
 * row count, its single row height and the top of row 0.
 */
#include "GanttRowController.h"

#include <QHeaderView>
#include <QScrollBar>

namespace mv::gantt {

int GanttRowController::rowAt(int y) const
{
    const int h = rowHeight();
    if (h <= 0 || rowCount() == 0)
        return -1;
    // Subtracts one above row 0 so that negative offsets round down. The clamp then maps anything
    // above the rows to -1 and anything past the end to the last row.
    const int row = (y - firstRowTop()) / h - ((y - firstRowTop()) < 0 ? 1 : 0);
    return std::clamp(row, -1, rowCount() - 1);
}

int TreeRowController::rowCount() const
{
    return m_tree && m_tree->model() ? m_tree->model()->rowCount() : 0;
}

int TreeRowController::rowHeight() const
{
    if (!rowCount())
        return 20;
    const int h = m_tree->visualRect(m_tree->model()->index(0, 0)).height();
    // Uses the laid-out height of row 0; when it has none, the size hint, at least 20.
    return h > 0 ? h : std::max(20, m_tree->sizeHintForRow(0));
}

int TreeRowController::firstRowTop() const
{
    if (!rowCount())
        return 0;
    const QRect r = m_tree->visualRect(m_tree->model()->index(0, 0));
    // When row 0 has no visual rect, its top is estimated from the scroll bar's value counted in
    // rows.
    return r.isValid() ? r.top() : -m_tree->verticalScrollBar()->value() * rowHeight();
}

} // namespace mv::gantt
