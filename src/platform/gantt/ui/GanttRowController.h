#pragma once
// Maps the rows of the Gantt to pixels of the chart's row area, so bars line up with the tree.
// Rows have one height.

#include <QPointer>
#include <QTreeView>

namespace mv::gantt {

class GanttRowController {
public:
    virtual ~GanttRowController() = default;
    virtual int rowCount() const = 0;
    virtual int rowHeight() const = 0;
    /// The top of row 0 in the row area (negative when scrolled down).
    virtual int firstRowTop() const = 0;

    int rowTop(int row) const { return firstRowTop() + row * rowHeight(); }
    /// The row at y of the row area, clamped to [-1, rowCount()).
    int rowAt(int y) const;
};

/// Rows of a fixed height scrolled by an offset (for charts without a tree).
class FixedRowController : public GanttRowController {
public:
    FixedRowController(int rows, int height) : m_rows(rows), m_height(height) {}
    int rowCount() const override { return m_rows; }
    int rowHeight() const override { return m_height; }
    int firstRowTop() const override { return -m_offset; }
    void setRowCount(int rows) { m_rows = rows; }
    void setOffset(int offset) { m_offset = offset; }

private:
    int m_rows;
    int m_height;
    int m_offset = 0;
};

/// Rows as the tree view places them (uniform row heights).
class TreeRowController : public GanttRowController {
public:
    explicit TreeRowController(QTreeView* tree) : m_tree(tree) {}
    int rowCount() const override;
    int rowHeight() const override;
    int firstRowTop() const override;

private:
    QPointer<QTreeView> m_tree;
};

} // namespace mv::gantt
