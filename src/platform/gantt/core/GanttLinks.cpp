/*
 * Keeps a directed graph in vectors indexed by node number, each entry holding its successor and
 * predecessor lists and an ord that every link respects: a link always runs from a lower ord to a
 * higher one. A link that runs against the order triggers a search bounded to the nodes between
 * its two ends, which either finds a cycle or reassigns those nodes' ords. Freed numbers are
 * handed out again first; m_mark and m_epoch mark visited nodes without clearing flags before each
 * search.
 */
#include "GanttLinks.h"

#include <algorithm>

namespace mv::gantt {

namespace {
// Only the first match is erased; addLink refuses duplicates, so each list holds a node at most
// once.
void eraseOne(std::vector<GanttLinks::Node>& list, GanttLinks::Node node)
{
    const auto it = std::find(list.begin(), list.end(), node);
    if (it != list.end())
        list.erase(it);
}
} // namespace

GanttLinks::Node GanttLinks::addNode()
{
    Node node;
    // A reused number also takes a fresh ord after every existing node, so links into it from them
    // never need reordering.
    if (!m_free.empty()) {
        node = m_free.back();
        m_free.pop_back();
    } else {
        node = Node(m_nodes.size());
        m_nodes.emplace_back();
        m_mark.push_back(0);
    }
    Entry& e = m_nodes[node];
    e.alive = true;
    e.ord = m_nextOrd++;
    return node;
}

void GanttLinks::removeNode(Node node)
{
    Entry& e = m_nodes[node];
    if (!e.alive)
        return;
    for (Node s : e.succ)
        eraseOne(m_nodes[s].pred, node);
    for (Node p : e.pred)
        eraseOne(m_nodes[p].succ, node);
    // Self links are refused, so no link is counted in both lists.
    m_linkCount -= int(e.succ.size() + e.pred.size());
    e.succ.clear();
    e.pred.clear();
    e.alive = false;
    m_free.push_back(node);
}

void GanttLinks::clear()
{
    m_nodes.clear();
    m_free.clear();
    m_mark.clear();
    m_nextOrd = 0;
    m_linkCount = 0;
}

bool GanttLinks::hasLink(Node predecessor, Node successor) const
{
    const auto& s = m_nodes[predecessor].succ;
    return std::find(s.begin(), s.end(), successor) != s.end();
}

// Search from `from` along the `links` of each node, over the nodes whose order `inside` admits;
// every node visited goes to `seen`. True as soon as it meets `target` (-1 for none).
template <typename Inside>
bool GanttLinks::walk(Node from, std::vector<Node> Entry::*links, Node target, Inside inside, std::vector<Node>& seen)
{
    m_stack.clear();
    m_stack.push_back(from);
    m_mark[from] = m_epoch;
    while (!m_stack.empty()) {
        const Node n = m_stack.back();
        m_stack.pop_back();
        seen.push_back(n);
        for (Node m : m_nodes[n].*links) {
            // The target is tested before the region test, so it is found even though its own ord
            // lies outside the region.
            if (m == target)
                return true;
            if (m_mark[m] != m_epoch && inside(m_nodes[m].ord)) {
                m_mark[m] = m_epoch;
                m_stack.push_back(m);
            }
        }
    }
    return false;
}

GanttLinks::Refusal GanttLinks::addLink(Node predecessor, Node successor)
{
    if (predecessor == successor)
        return Refusal::Self;
    if (hasLink(predecessor, successor))
        return Refusal::Duplicate;
    Entry& p = m_nodes[predecessor];
    Entry& s = m_nodes[successor];
    if (s.ord < p.ord) {
        // The new link runs against the order: search the region between the two.
        if (++m_epoch == 0) {
            // After the counter wraps, old marks could equal a later epoch, so all marks are
            // cleared and counting restarts at 1.
            std::fill(m_mark.begin(), m_mark.end(), 0);
            m_epoch = 1;
        }
        const long long upper = p.ord, lower = s.ord;
        std::vector<Node> forward;
        // Any path from successor back to predecessor passes only through nodes ordered before
        // predecessor, so this bounded search finds every cycle the link would close.
        if (walk(successor, &Entry::succ, predecessor, [upper](long long ord) { return ord < upper; }, forward))
            return Refusal::Cycle;
        std::vector<Node> backward;
        walk(predecessor, &Entry::pred, -1, [lower](long long ord) { return ord > lower; }, backward);
        const auto byOrd = [this](Node a, Node b) { return m_nodes[a].ord < m_nodes[b].ord; };
        std::sort(forward.begin(), forward.end(), byOrd);
        std::sort(backward.begin(), backward.end(), byOrd);
        std::vector<long long> ords;
        ords.reserve(forward.size() + backward.size());
        for (Node n : backward)
            ords.push_back(m_nodes[n].ord);
        for (Node n : forward)
            ords.push_back(m_nodes[n].ord);
        std::sort(ords.begin(), ords.end());
        // The pooled ords go to the ancestors first, then the descendants, each keeping its
        // relative order: with backward {y:3, p:5} and forward {s:2, x:4}, the pool {2,3,4,5}
        // gives y 2, p 3, s 4, x 5.
        std::size_t i = 0;
        for (Node n : backward)
            m_nodes[n].ord = ords[i++];
        for (Node n : forward)
            m_nodes[n].ord = ords[i++];
    }
    m_nodes[predecessor].succ.push_back(successor);
    m_nodes[successor].pred.push_back(predecessor);
    ++m_linkCount;
    return Refusal::None;
}

bool GanttLinks::removeLink(Node predecessor, Node successor)
{
    auto& succ = m_nodes[predecessor].succ;
    const auto it = std::find(succ.begin(), succ.end(), successor);
    if (it == succ.end())
        return false;
    // Removing a link keeps every ord valid, so nothing is reordered.
    succ.erase(it);
    eraseOne(m_nodes[successor].pred, predecessor);
    --m_linkCount;
    return true;
}

} // namespace mv::gantt
