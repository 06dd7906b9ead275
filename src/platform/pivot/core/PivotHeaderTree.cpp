/*
 * Grows an axis tree one child at a time while rows are read, then finish sorts each node's
 * children by value, counts the leaves under each node and lists the leaves left to right.
 * addChild does no lookup of its own, so callers check for an existing child before adding; the
 * leaf list and counts reflect the tree as it stood when finish last ran.
 */
#include "PivotHeaderTree.h"

#include <algorithm>

namespace mv {

PivotHeaderTree::PivotHeaderTree()
{
    clear();
}

void PivotHeaderTree::clear()
{
    // Node 0 is always put back as the root, so a cleared tree still has one node.
    m_nodes.clear();
    m_leaves.clear();
    m_nodes.push_back({});
    m_depth = 0;
}

int PivotHeaderTree::addChild(int parent, const QVariant& value, const QString& text)
{
    PivotHeaderNode n;
    n.parent = parent;
    // The parent must already exist; its level plus one gives, say, level 2 for a child of a
    // first-field value.
    n.level = m_nodes[size_t(parent)].level + 1;
    n.value = value;
    n.text = text;
    m_nodes.push_back(std::move(n));
    const int index = int(m_nodes.size()) - 1;
    m_nodes[size_t(parent)].children.push_back(index);
    return index;
}

namespace {
// nulls first; values of one column compare by type, anything unordered by its text
int compareValues(const PivotHeaderNode& a, const PivotHeaderNode& b)
{
    const bool an = !a.value.isValid() || a.value.isNull(), bn = !b.value.isValid() || b.value.isNull();
    // Nulls sort before any value ascending; descending, the comparator reverses this and they
    // come last.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const QPartialOrdering o = QVariant::compare(a.value, b.value);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    // Values with no order between them, for instance of different types, fall back to comparing
    // their texts.
    return a.text.compare(b.text);
}
} // namespace

void PivotHeaderTree::finish(const std::vector<bool>& descendingPerLevel)
{
    for (auto& n : m_nodes) {
        if (n.children.size() < 2)
            continue;
        const size_t childLevel = size_t(n.level) + 1;
        // Levels past the end of the vector sort ascending.
        const bool desc = childLevel < descendingPerLevel.size() && descendingPerLevel[childLevel];
        std::stable_sort(n.children.begin(), n.children.end(), [&](int x, int y) {
            const int c = compareValues(m_nodes[size_t(x)], m_nodes[size_t(y)]);
            return desc ? c > 0 : c < 0;
        });
    }
    // a parent is always made before its children: counts add up from the back
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        if (it->children.empty()) {
            // A childless root is a leaf only when the axis has no fields, so an axis with fields
            // but no records counts zero leaves.
            it->leafCount = (it->level > 0 || m_depth == 0) ? 1 : 0;
            continue;
        }
        it->leafCount = 0;
        for (int c : it->children)
            it->leafCount += m_nodes[size_t(c)].leafCount;
    }
    m_leaves.clear();
    // Children are pushed in reverse so they pop left to right, giving the leaves in sorted order.
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        const auto& children = m_nodes[size_t(n)].children;
        if (children.empty()) {
            if (n != 0 || m_depth == 0)
                m_leaves.push_back(n);
            continue;
        }
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            stack.push_back(*c);
    }
}

} // namespace mv
