#include "terrain/GeoSphere.h"

#include <gtest/gtest.h>

// Halvings of the root vertex spacing (2 pi R / (edge x 8)) down to 100 m,
// worked by hand for an Earth-sized body at each edge length.
TEST(GeoSphere, MaxPatchDepthTable) {
    struct Case {
        double radius;
        int edgeLength;
        int depth;
    } cases[] = {
        {6378135.0, 35, 11}, // c = 143.1 km, / 2^11 = 69.9 m
        {6378135.0, 19, 12}, // c = 263.7 km
        {6378135.0, 11, 13}, // c = 455.4 km
        {1000.0, 11, 0},     // already below 100 m
        {1e12, 35, 15},      // capped
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeoSphere::MaxPatchDepthFor(c.radius, c.edgeLength), c.depth)
            << c.radius << " " << c.edgeLength;
}

// A result for a body that has no sphere is cancelled and freed.
TEST(GeoSphere, ResultForUnknownBodyIsRefused) {
    auto* single = new SSingleSplitResult(0, 0);
    EXPECT_FALSE(GeoSphere::OnSingleSplitResult(SystemPath(9, 9, 9, 9, 9), single));
    auto* quad = new SQuadSplitResult(2, 3);
    EXPECT_FALSE(GeoSphere::OnQuadSplitResult(SystemPath(9, 9, 9, 9, 9), quad));
}
