#pragma once
// The constraint model: finish-to-start links between nodes, acyclic at all times. A link that
// would close a cycle, a second link between the same two nodes and a link of a node to itself
// are refused. Nodes keep a topological order that is repaired only in the region a new link
// disturbs, so adding a link that follows that order costs nothing and the cycle check never
// walks the whole graph for every link (rebuilding thousands of rows stays linear in practice).

#include <cstdint>
#include <vector>

namespace mv::gantt {

class GanttLinks {
public:
    using Node = int;
    enum class Refusal : std::uint8_t { None, Self, Duplicate, Cycle };

    Node addNode();
    /// Drops the node with every link from and to it; its number may be given out again.
    void removeNode(Node node);
    void clear();

    Refusal addLink(Node predecessor, Node successor);
    bool removeLink(Node predecessor, Node successor);
    bool hasLink(Node predecessor, Node successor) const;

    /// The nodes this one links to, in the order the links were added.
    const std::vector<Node>& successors(Node node) const { return m_nodes[node].succ; }
    /// The nodes linking to this one (its predecessors), in the order the links were added.
    const std::vector<Node>& owners(Node node) const { return m_nodes[node].pred; }
    int linkCount() const { return m_linkCount; }

private:
    struct Entry {
        std::vector<Node> succ;
        std::vector<Node> pred;
        long long ord = 0;
        bool alive = false;
    };
    template <typename Inside>
    bool walk(Node from, std::vector<Node> Entry::*links, Node target, Inside inside, std::vector<Node>& seen);

    std::vector<Entry> m_nodes;
    std::vector<Node> m_free;
    std::vector<std::uint32_t> m_mark;
    std::vector<Node> m_stack;
    std::uint32_t m_epoch = 0;
    long long m_nextOrd = 0;
    int m_linkCount = 0;
};

} // namespace mv::gantt
