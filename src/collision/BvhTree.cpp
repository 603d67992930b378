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
    m_nodes.clear();
    m_nodes.reserve(size_t(n) * 2 + 1);
    m_centre = (overall.min + overall.max) * 0.5;
    m_scale = (1.0 / (overall.max.y - m_centre.y) + 1.0 / (overall.max.x - m_centre.x) +
               1.0 / (overall.max.z - m_centre.z)) /
              3.0;

    std::vector<BvhEntry> entries(n);
    for (uint32_t i = 0; i < n; i++) {
        const vector3d c = ((boxes[i].min * 0.5 + boxes[i].max * 0.5) - m_centre) * m_scale;
        entries[i] = {{float(c.x), float(c.y), float(c.z)}, i};
    }

    // Nodes are built from an explicit work list, first child before second,
    // so the numbering is depth first: root 0, its children 1 and 2, then the
    // children of node 1, and so on.
    struct Work {
        uint32_t node, begin, count, parentDepth;
    };
    SmallStack<Work> work;
    m_nodes.emplace_back();
    work.Push({0, 0, n, 0});
    while (!work.Empty()) {
        const Work w = work.Pop();
        const uint32_t depth = w.parentDepth + 1;
        m_maxDepth = std::max(m_maxDepth, depth);
        BvhEntry* e = entries.data() + w.begin;

        BvhBox box;
        for (uint32_t i = 0; i < w.count; i++)
            box.Grow(boxes[e[i].object]);
        m_nodes[w.node].box = box;
        m_nodes[w.node].object = 0;
        if (w.count == 1) {
            m_nodes[w.node].object = int32_t(e[0].object);
            continue;
        }

        const Split split = ChooseSplit(box, e, w.count, boxes);
        uint32_t k = 0, end = w.count;
        while (k < end) {
            if (split.plane > e[k].centroid[split.axis])
                k++;
            else
                std::swap(e[k], e[--end]);
        }
        if (k == 0 || k == w.count)
            k = w.count / 2;

        const uint32_t first = uint32_t(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes.emplace_back();
        m_nodes[w.node].first = first;
        m_nodes[w.node].second = first + 1;
        work.Push({first + 1, w.begin + k, w.count - k, depth});
        work.Push({first, w.begin, k, depth});
    }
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
