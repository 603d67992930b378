#include "collision/BvhTree.h"

#include <algorithm>
#include <utility>

void BvhBox::Grow(const BvhBox& b) {
    min = {std::min(min.x, b.min.x), std::min(min.y, b.min.y), std::min(min.z, b.min.z)};
    max = {std::max(max.x, b.max.x), std::max(max.y, b.max.y), std::max(max.z, b.max.z)};
}

void SingleBVHTreeBase::Reset() {
    m_nodes.assign(1, BvhNode{});
    m_nodes[0].object = -1;
    m_maxDepth = 1;
}

void SingleBVHTreeBase::Build(const BvhBox& overall, const BvhBox* boxes, uint32_t n) {
    if (n == 0) {
        Reset();
        return;
    }
    m_centre = (overall.min + overall.max) * 0.5;
    m_scale = (1.0 / (overall.max.y - m_centre.y) + 1.0 / (overall.max.x - m_centre.x) +
               1.0 / (overall.max.z - m_centre.z)) /
              3.0;
    const uint32_t maxDepth = m_maxDepth;
    if (m_entries.size() != n || !BuildNodes(boxes, n, true)) {
        m_maxDepth = maxDepth;
        BuildNodes(boxes, n, false);
    }
}

namespace {

// Parts entries by `low` (true first) with two cursors from the front: a
// high entry is swapped with the last unparted one, which is looked at next.
// The order it leaves is the one the tree is defined by.
template <typename Low>
uint32_t PartFromTheFront(BvhEntry* e, uint32_t count, Low low) {
    uint32_t k = 0, end = count;
    while (k < end) {
        if (low(e[k]))
            k++;
        else
            std::swap(e[k], e[--end]);
    }
    return k;
}

// Parts entries by `low` swapping only misplaced pairs: on entries nearly
// parted already, few swaps and well-predicted branches.
template <typename Low>
uint32_t PartMisplaced(BvhEntry* e, uint32_t count, Low low) {
    uint32_t i = 0, j = count;
    for (;;) {
        while (i < j && low(e[i]))
            i++;
        while (i < j && !low(e[j - 1]))
            j--;
        if (i == j)
            return i;
        std::swap(e[i++], e[--j]);
    }
}

} // namespace

bool SingleBVHTreeBase::BuildNodes(const BvhBox* boxes, uint32_t n, bool inLeafOrder) {
    m_nodes.clear();
    m_nodes.reserve(size_t(n) * 2 + 1);
    m_leafRank.resize(n);
    if (!inLeafOrder)
        m_entries.resize(n);
    // In the last build's leaf order, a node's entries sit close together
    // and come nearly parted, but the order within a node differs from the
    // defining one. Only a count split, or a min or max of a -0 or NaN
    // corner, can tell, so that build gives up on either.
    bool orderFree = true;
    BvhBox rootBox;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t object = inLeafOrder ? m_entries[i].object : i;
        const BvhBox& b = boxes[object];
        const vector3d c = ((b.min * 0.5 + b.max * 0.5) - m_centre) * m_scale;
        m_entries[i] = {{float(c.x), float(c.y), float(c.z)}, object};
        rootBox.Grow(b);
        for (int a = 0; a < 3 && inLeafOrder; a++)
            orderFree &= b.min[a] != 0 && b.max[a] != 0 && b.min[a] == b.min[a] && b.max[a] == b.max[a];
    }
    if (inLeafOrder && !orderFree)
        return false;

    // Nodes are built from an explicit work list, first child before second,
    // so the numbering is depth first: root 0, its children 1 and 2, then the
    // children of node 1, and so on. Each node's box comes with its work,
    // grown from its parent's entries once they were parted.
    struct Work {
        uint32_t node, begin, count, parentDepth;
        BvhBox box;
    };
    SmallStack<Work> work;
    m_nodes.emplace_back();
    work.Push({0, 0, n, 0, rootBox});
    while (!work.Empty()) {
        const Work w = work.Pop();
        const uint32_t depth = w.parentDepth + 1;
        m_maxDepth = std::max(m_maxDepth, depth);
        BvhEntry* e = m_entries.data() + w.begin;

        m_nodes[w.node].box = w.box;
        m_nodes[w.node].object = 0;
        if (w.count == 1) {
            m_nodes[w.node].object = int32_t(e[0].object);
            m_leafRank[e[0].object] = w.begin;
            continue;
        }

        const Split split = ChooseSplit(w.box, e, w.count, boxes);
        const auto low = [&split](const BvhEntry& x) { return split.plane > x.centroid[split.axis]; };
        uint32_t k = inLeafOrder ? PartMisplaced(e, w.count, low) : PartFromTheFront(e, w.count, low);
        // The children's boxes are grown in the order the parting met the
        // entries (the low side upward, the high side downward from the
        // end), so that a -0 or NaN corner comes out the same.
        BvhBox lowBox, highBox;
        if (k == 0 || k == w.count) {
            if (inLeafOrder)
                return false;
            k = w.count / 2;
            for (uint32_t i = 0; i < w.count; i++)
                (i < k ? lowBox : highBox).Grow(boxes[e[i].object]);
        } else {
            for (uint32_t i = 0; i < k; i++)
                lowBox.Grow(boxes[e[i].object]);
            for (uint32_t i = w.count; i-- > k;)
                highBox.Grow(boxes[e[i].object]);
        }

        const uint32_t first = uint32_t(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes.emplace_back();
        m_nodes[w.node].first = first;
        m_nodes[w.node].second = first + 1;
        work.Push({first + 1, w.begin + k, w.count - k, depth, highBox});
        work.Push({first, w.begin, k, depth, lowBox});
    }
    return true;
}

void SingleBVHTreeBase::FindOverlaps(uint32_t queryIndex, const BvhBox& box, std::vector<BvhPair>& pairs,
                                     uint32_t startNode) const {
    if (IsEmpty())
        return;
    SmallStack<uint32_t> stack;
    stack.Push(startNode);
    while (!stack.Empty()) {
        const BvhNode& node = m_nodes[stack.Pop()];
        if (!node.box.Overlaps(box))
            continue;
        if (node.IsLeaf()) {
            pairs.push_back({queryIndex, uint32_t(node.object)});
        } else {
            stack.Push(node.second);
            stack.Push(node.first);
        }
    }
}

void SingleBVHTreeBase::FindSelfOverlaps(std::vector<BvhPair>& pairs) const {
    const size_t from = pairs.size();
    if (IsEmpty())
        return;
    // Walks pairs of nodes: a node with itself stands for the pairs within
    // its subtree, two nodes for the pairs across them.
    struct NodePair {
        uint32_t a, b;
    };
    SmallStack<NodePair> stack;
    stack.Push({0, 0});
    while (!stack.Empty()) {
        const NodePair p = stack.Pop();
        const BvhNode& a = m_nodes[p.a];
        if (p.a == p.b) {
            if (!a.IsLeaf()) {
                stack.Push({a.first, a.first});
                stack.Push({a.second, a.second});
                stack.Push({a.first, a.second});
            }
            continue;
        }
        const BvhNode& b = m_nodes[p.b];
        if (!a.box.Overlaps(b.box))
            continue;
        if (a.IsLeaf() && b.IsLeaf()) {
            const uint32_t x = uint32_t(a.object), y = uint32_t(b.object);
            pairs.push_back({std::min(x, y), std::max(x, y)});
        } else if (a.IsLeaf()) {
            stack.Push({p.a, b.first});
            stack.Push({p.a, b.second});
        } else {
            stack.Push({a.first, p.b});
            stack.Push({a.second, p.b});
        }
    }
    // The order of FindOverlaps called for each object in turn: by the
    // first, then by the second's leaf in a depth-first walk.
    std::sort(pairs.begin() + ptrdiff_t(from), pairs.end(), [this](const BvhPair& x, const BvhPair& y) {
        return x.query != y.query ? x.query < y.query : m_leafRank[x.object] < m_leafRank[y.object];
    });
}

void SingleBVHTreeBase::TraceRay(const vector3d& start, const vector3d& invDir, double length,
                                 std::vector<uint32_t>& objects, uint32_t startNode) const {
    VisitRay(start, invDir, length, startNode, [&](uint32_t object) { objects.push_back(object); });
}

SingleBVHTreeBase::Split SingleBVHTree::ChooseSplit(const BvhBox& box, const BvhEntry*, uint32_t,
                                                    const BvhBox*) const {
    const vector3d e = box.max - box.min;
    const int axis = (e.x > e.y && e.x > e.z) ? 0 : e.y > e.z ? 1 : 2;
    return {axis, Normalise((box.min[axis] + box.max[axis]) * 0.5, axis)};
}
