#pragma once

#include "collision/BvhTree.h"

// Chooses each split by a binned surface-area cost over 12 bins on each
// axis: slower to build than the midpoint split but cheaper to query, for
// meshes built once.
class BinnedAreaBVHTree : public SingleBVHTreeBase {
public:
    // The cheapest plane on one axis between bins holding objects on both
    // sides, in normalised coordinates, and its cost; plane 0 and cost
    // FLT_MAX (or NaN) when no such plane exists.
    float FindSplit(const BvhEntry* entries, uint32_t count, const BvhBox& nodeBox, const BvhBox* boxes,
                    int axis, float* cost) const;

protected:
    Split ChooseSplit(const BvhBox& nodeBox, const BvhEntry* entries, uint32_t count,
                      const BvhBox* boxes) const override;
};
