#pragma once

#include "collision/SmallStack.h"
#include "core/Vector3.h"

#include <algorithm>

#include <cfloat>
#include <cstdint>
#include <vector>

// Axis-aligned box of two corners; the empty box has inverted corners.
struct BvhBox {
    vector3d min{DBL_MAX, DBL_MAX, DBL_MAX};
    vector3d max{-DBL_MAX, -DBL_MAX, -DBL_MAX};

    // Per-axis minimum of the mins and maximum of the maxes.
    void Grow(const BvhBox& b);
    // Overlap with a positive volume on every axis: boxes that only touch don't.
    bool Overlaps(const BvhBox& b) const {
        return max.x > b.min.x && b.max.x > min.x && max.y > b.min.y && b.max.y > min.y && max.z > b.min.z &&
               b.max.z > min.z;
    }
};

// A first child of 0 marks a leaf (node 0 is the root, never a child). A leaf
// holds one object; an inner node has object 0; an empty tree's root has -1.
struct BvhNode {
    BvhBox box;
    uint32_t first = 0;
    uint32_t second = 0;
    int32_t object = 0;

    bool IsLeaf() const { return first == 0; }
};

// An object's box centre in the build's normalised coordinates.
struct BvhEntry {
    float centroid[3];
    uint32_t object;
};

// (query index, object index): an overlap found by FindOverlaps.
struct BvhPair {
    uint32_t query;
    uint32_t object;
};

// Bounding-volume hierarchy over boxes with one object per leaf, kept in one
// flat node array. Subclasses choose how a node is split. Built and queried
// on one thread at a time; queries don't change the tree.
class SingleBVHTreeBase {
public:
    SingleBVHTreeBase() { Reset(); }
    virtual ~SingleBVHTreeBase() = default;

    // One root with the empty box and object -1; maximum depth 1.
    void Reset();
    // Builds over the first n boxes (object i is box i); `overall` is their
    // union and sets the normalisation. n = 0 resets. The boxes aren't kept.
    void Build(const BvhBox& overall, const BvhBox* boxes, uint32_t n);

    // Appends (queryIndex, object) for each leaf below startNode whose box
    // overlaps `box`.
    void FindOverlaps(uint32_t queryIndex, const BvhBox& box, std::vector<BvhPair>& pairs,
                      uint32_t startNode = 0) const;
    // Appends (a, b), a < b, for every two objects whose boxes overlap: what
    // FindOverlaps with each object's box as the query, in turn, finds with
    // a later object, in the same order, at a fraction of the cost.
    void FindSelfOverlaps(std::vector<BvhPair>& pairs) const;
    // Appends each object below startNode whose box the segment from start,
    // `length` long, crosses; invDir holds the direction's reciprocals. Depth
    // first, first child first, not sorted by distance.
    void TraceRay(const vector3d& start, const vector3d& invDir, double length,
                  std::vector<uint32_t>& objects, uint32_t startNode = 0) const;
    // The same walk, calling visit(object) for each crossed leaf in the same
    // order instead of collecting them.
    template <typename Visit>
    void VisitRay(const vector3d& start, const vector3d& invDir, double length, uint32_t startNode,
                  Visit&& visit) const;

    bool IsEmpty() const { return m_nodes[0].object < 0; }
    const std::vector<BvhNode>& GetNodes() const { return m_nodes; }
    // The deepest node since the last reset, the root at depth 1.
    uint32_t GetMaxDepth() const { return m_maxDepth; }

protected:
    struct Split {
        int axis;
        float plane; // normalised coordinate
    };
    // Axis and plane for a node of two or more entries, whose box is nodeBox.
    virtual Split ChooseSplit(const BvhBox& nodeBox, const BvhEntry* entries, uint32_t count,
                              const BvhBox* boxes) const = 0;
    // A coordinate on an axis in normalised form, as the entries hold it.
    float Normalise(double v, int axis) const { return float((v - m_centre[axis]) * m_scale); }

private:
    // Builds the nodes from entries in object order, or in the last build's
    // leaf order; the latter is the same tree from cheaper work when the
    // objects have barely moved, and returns false, with the tree
    // unfinished, where it could differ.
    bool BuildNodes(const BvhBox* boxes, uint32_t n, bool inLeafOrder);

    std::vector<BvhNode> m_nodes;
    // Each object's leaf in depth-first order (its entry's place after the
    // build), and the entries kept between builds, in leaf order.
    std::vector<uint32_t> m_leafRank;
    std::vector<BvhEntry> m_entries;
    uint32_t m_maxDepth = 1;
    vector3d m_centre;
    double m_scale = 1;
};

// Splits every node at the midpoint of its longest axis: a cheap build for
// the per-step rebuild of moving geoms.
class SingleBVHTree : public SingleBVHTreeBase {
protected:
    Split ChooseSplit(const BvhBox& nodeBox, const BvhEntry* entries, uint32_t count,
                      const BvhBox* boxes) const override;
};

template <typename Visit>
void SingleBVHTreeBase::VisitRay(const vector3d& start, const vector3d& invDir, double length,
                                 uint32_t startNode, Visit&& visit) const {
    if (IsEmpty())
        return;
    SmallStack<uint32_t> stack;
    stack.Push(startNode);
    while (!stack.Empty()) {
        const BvhNode& node = m_nodes[stack.Pop()];
        double tnear = 0, tfar = 0;
        for (int a = 0; a < 3; a++) {
            const double t1 = (node.box.min[a] - start[a]) * invDir[a];
            const double t2 = (node.box.max[a] - start[a]) * invDir[a];
            const double lo = std::min(t1, t2), hi = std::max(t1, t2);
            tnear = a == 0 ? lo : std::max(tnear, lo);
            tfar = a == 0 ? hi : std::min(tfar, hi);
        }
        if (!(tfar >= 0 && length > tnear && tfar >= tnear))
            continue;
        if (node.IsLeaf()) {
            visit(uint32_t(node.object));
        } else {
            stack.Push(node.second);
            stack.Push(node.first);
        }
    }
}
