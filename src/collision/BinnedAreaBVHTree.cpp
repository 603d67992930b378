/*
 * Picks a node's split by surface-area cost. For each axis, FindSplit drops the entries into 12
 * bins by centroid, grows each bin's box from the whole object boxes, and prices the 11 planes
 * between bins; ChooseSplit keeps the cheapest of the three results.
 */
#include "collision/BinnedAreaBVHTree.h"

#include <cmath>

namespace {

constexpr int kBins = 12;

// Surface area; the empty box gives infinity, so an empty side costs NaN and
// is never chosen.
double Area(const BvhBox& b) {
    const vector3d d = b.max - b.min;
    return 2.0 * (d.x * d.y + d.x * d.z + d.y * d.z);
}

} // namespace

float BinnedAreaBVHTree::FindSplit(const BvhEntry* entries, uint32_t count, const BvhBox& nodeBox,
                                   const BvhBox* boxes, int axis, float* cost) const {
    const float lo = Normalise(nodeBox.min[axis], axis);
    const float hi = Normalise(nodeBox.max[axis], axis);
    const float width = (hi - lo) / float(kBins);
    const float binScale = float(kBins) / (hi - lo);

    BvhBox binBox[kBins];
    uint32_t binCount[kBins] = {};
    for (uint32_t i = 0; i < count; i++) {
        // With lo 0 and hi 6, a centroid at 2.6 gives f = 5.2 and bin 5. A flat node divides by
        // zero, and converting the resulting infinity or NaN to int would be undefined, so those
        // go to the last bin.
        const float f = (entries[i].centroid[axis] - lo) * binScale;
        int b = kBins - 1;
        if (std::isfinite(f) && f < float(kBins - 1))
            b = f > 0 ? int(f) : 0;
        binCount[b]++;
        binBox[b].Grow(boxes[entries[i].object]);
    }

    float leftCost[kBins - 1];
    BvhBox left;
    uint32_t leftCount = 0;
    for (int k = 0; k < kBins - 1; k++) {
        left.Grow(binBox[k]);
        leftCount += binCount[k];
        leftCost[k] = float(Area(left) * leftCount);
    }

    float best = FLT_MAX, plane = 0.0f;
    BvhBox right;
    uint32_t rightCount = 0;
    for (int k = kBins - 1; k >= 1; k--) {
        right.Grow(binBox[k]);
        rightCount += binCount[k];
        // Plane k lies between bins k - 1 and k, hence leftCost[k - 1].
        const float c = float(Area(right) * rightCount + double(leftCost[k - 1]));
        if (c < best) {
            best = c;
            plane = lo + float(k) * width;
        }
    }
    *cost = best;
    return plane;
}

SingleBVHTreeBase::Split BinnedAreaBVHTree::ChooseSplit(const BvhBox& nodeBox, const BvhEntry* entries,
                                                        uint32_t count, const BvhBox* boxes) const {
    // Kept when no axis offers a plane; if it parts nothing, BuildNodes halves the entries by
    // count.
    Split best{0, 0.0f};
    float bestCost = FLT_MAX;
    for (int axis = 0; axis < 3; axis++) {
        float cost;
        const float plane = FindSplit(entries, count, nodeBox, boxes, axis, &cost);
        if (cost < bestCost) {
            bestCost = cost;
            best = {axis, plane};
        }
    }
    return best;
}
