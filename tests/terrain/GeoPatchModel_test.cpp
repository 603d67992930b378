/*
 * Checks patch arithmetic against fixed tables: packed keys, split distances, grid sizes and
 * horizon visibility. No jobs run and no heights are made. The grid-size test writes
 * GeoPatchContext's static fields and leaves its last row's values there.
 */
#include "terrain/GeoPatch.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/GeoPatchKey.h"
#include "terrain/HorizonSphere.h"

#include <gtest/gtest.h>

#include <vector>

// Tables from patch_model.py beside this file.

TEST(GeoPatchModel, KeysPackFaceAndChildPath) {
    struct Case {
        int face;
        std::vector<int> path;
        uint64_t key;
    };
    // The face fills the top three bits; each level's child takes two bits, from bit 2 upwards.
    // Path 3, 1 gives (3 << 2) + (1 << 4) = 0x1c.
    const Case cases[] = {{5, {3, 1}, 0xa00000000000001cull},
                          {0, {}, 0x0ull},
                          {2, {1}, 0x4000000000000004ull},
                          {3, {0, 2, 3}, 0x60000000000000e0ull},
                          {1, std::vector<int>(15, 3), 0x20000000fffffffcull}};
    for (const Case& c : cases) {
        GeoPatchKey key = GeoPatchKey::Root(c.face);
        for (size_t level = 1; level <= c.path.size(); ++level)
            key = key.WithChild(int(level), c.path[level - 1]);
        EXPECT_EQ(key.value, c.key) << "face " << c.face;
        EXPECT_EQ(key.Face(), c.face);
        for (size_t level = 1; level <= c.path.size(); ++level)
            EXPECT_EQ(key.ChildIndexAt(int(level)), c.path[level - 1]);
    }
}

TEST(GeoPatchModel, SplitDistancesForRockyBodiesAndStars) {
    struct Row {
        int depth;
        double rocky, star;
    };
    // Rows follow max(5, B / max(depth, 1)) / 2^depth, with B 25 for rocky and 50 for stars. Rocky
    // depth 3 is 25 / 3 / 8 = 1.0417; from depth 10 the floor of 5 makes both columns equal.
    const Row rows[] = {
        {0, 25.0, 50.0},
        {1, 12.5, 25.0},
        {2, 3.125, 6.25},
        {3, 1.0416666666666667, 2.0833333333333335},
        {4, 0.390625, 0.78125},
        {5, 0.15625, 0.3125},
        {6, 0.078125, 0.13020833333333334},
        {7, 0.0390625, 0.05580357142857143},
        {8, 0.01953125, 0.0244140625},
        {9, 0.009765625, 0.010850694444444444},
        {10, 0.0048828125, 0.0048828125},
        {11, 0.00244140625, 0.00244140625},
        {12, 0.001220703125, 0.001220703125},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(GeoPatch::SplitDistance(r.depth, SystemBodyType::PLANET_ASTEROID), r.rocky)
            << r.depth;
        EXPECT_DOUBLE_EQ(GeoPatch::SplitDistance(r.depth, SystemBodyType::PLANET_TERRESTRIAL), r.rocky);
        EXPECT_DOUBLE_EQ(GeoPatch::SplitDistance(r.depth, SystemBodyType::STAR_G), r.star) << r.depth;
    }
}

TEST(GeoPatchModel, EdgeLengthsPerDetailLevel) {
    const int rows[][2] = {{-1, 11}, {0, 11}, {1, 19}, {2, 19}, {3, 35}, {4, 35}, {5, 35}, {6, 35}, {7, 35}};
    for (const auto& r : rows) {
        // The edge length is set before Setup, as the triangle count and step are checked against
        // it. An edge of 11 has 10 intervals of 1/8, two more than span 0 to 1.
        GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(r[0]);
        GeoPatchContext::Setup(nullptr);
        EXPECT_EQ(GeoPatchContext::edgeLength, r[1]) << "detail " << r[0];
        EXPECT_EQ(GeoPatchContext::triangleCount, 2 * (r[1] - 1) * (r[1] - 1));
        EXPECT_DOUBLE_EQ(GeoPatchContext::step, 1.0 / (r[1] - 3));
    }
}

TEST(GeoPatchModel, HorizonAgainstTheUnitSphere) {
    struct Case {
        vector3d camera, centre;
        double radius;
        bool visible;
    };
    // The radius can decide: in the fifth row the centre lies 63.4 degrees off the camera's axis,
    // inside the 65.4 degree tangent cone, but a radius of 0.05 adds about 4.3 degrees and reaches
    // past it.
    const Case cases[] = {
        {{0, 0, 3}, {0, 0, 1}, 0.1, true},
        {{0, 0, 3}, {0, 0, -1}, 0.1, false},
        {{0, 0, 3}, {1, 0, 0}, 0.01, false},
        {{0, 0, 1.1}, {1, 0, 0}, 0.05, false},
        {{0, 0, 1.1}, {0.6, 0, 0.8}, 0.05, true},
        // A camera at the centre or on the sample sees it (no division by zero).
        {{0, 0, 0}, {1, 0, 0}, 0.05, true},
        {{1, 0, 0}, {1, 0, 0}, 0.05, true},
    };
    const HorizonSphere unit;
    for (const Case& c : cases)
        EXPECT_EQ(unit.IsVisibleFrom(c.camera, {c.centre, c.radius}), c.visible)
            << c.camera.z << " " << c.centre.x;
}
