#pragma once
// The values of one pivot axis as a tree: level k holds the distinct values of the axis's k-th
// field under each value of the level above. Nodes are interned as the rows are read and sorted
// once when the pass ends; node 0 is the root (the grand total).

#include <QString>
#include <QVariant>
#include <vector>

namespace mv {

struct PivotHeaderNode {
    int parent = -1;
    /// Depth below the root: 1 for the first field's values.
    int level = 0;
    QVariant value;
    QString text;
    std::vector<int> children;
    /// The leaves under the node (itself when it is a leaf), for spans.
    int leafCount = 1;
};

class PivotHeaderTree {
public:
    PivotHeaderTree();
    const PivotHeaderNode& node(int index) const { return m_nodes[size_t(index)]; }
    PivotHeaderNode& node(int index) { return m_nodes[size_t(index)]; }
    int nodeCount() const { return int(m_nodes.size()); }
    /// Number of field levels (0: only the root).
    int depth() const { return m_depth; }
    void setDepth(int depth) { m_depth = depth; }
    /// Adds a child node; the caller keeps its own index of children by value.
    int addChild(int parent, const QVariant& value, const QString& text);
    /// The leaves, left to right after sorting.
    const std::vector<int>& leaves() const { return m_leaves; }
    /// Orders children by value per level (`descendingPerLevel[k]` for the values of level k,
    /// index 0 unused; nulls come first ascending) and fills the leaf list and counts.
    void finish(const std::vector<bool>& descendingPerLevel);
    void clear();

private:
    std::vector<PivotHeaderNode> m_nodes;
    std::vector<int> m_leaves;
    int m_depth = 0;
};

} // namespace mv
