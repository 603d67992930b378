#include "core/Random.h"
#include "galaxy/GeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GeometryHelpers, DistancePointToLine) {
    struct Case {
        vector3f start, end, point;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, 3, 4}, 5.0f},
        {{0, 0, 0}, {10, 0, 0}, {-20, 3, 4}, 5.0f}, // the line is infinite
        {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}, 0.0f},
        // Every step in single precision, as an independent float32 model
        // computes it (the exact distance is 4.50078551...).
        {{1.5f, -2.0f, 0.25f}, {4.0f, 1.0f, -3.0f}, {0.3f, 2.2f, 1.7f}, 0x1.200cdep+2f},
        // Coinciding points: the distance to that point, not a NaN.
        {{1, 1, 1}, {1, 1, 1}, {4, 5, 1}, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistancePointToLine(c.start, c.end, c.point), c.distance);
}

// Expected points from an independent double-precision model of the rules
// (geometry_model.py beside this file, which also gives the distance above)
// with a generator seeded with 12345.
TEST(GeometryHelpers, RandomPointsDrawFromTheApplicationGenerator) {
    Cv::rng.seed(12345u);
    const vector3d ring = RandomPointInRing(100.0, 200.0);
    EXPECT_NEAR(ring.x, -49.96417609727115, 1e-12);
    EXPECT_NEAR(ring.y, 172.6000593772832, 1e-12);
    EXPECT_EQ(ring.z, 0.0);
    const vector3d sphere = RandomPointOnSphere(10.0, 20.0);
    EXPECT_NEAR(sphere.x, 1.6610532551396768, 1e-12);
    EXPECT_NEAR(sphere.y, 10.019140908335048, 1e-12);
    EXPECT_NEAR(sphere.z, 8.478903913463327, 1e-12);
    // Two draws and three: the next output is the sixth.
    EXPECT_EQ(Cv::rng.Int32(), 0xb3f43852u);
}

TEST(GeometryHelpers, RandomPointsStayInTheirShells) {
    Cv::rng.seed(7u);
    for (int i = 0; i < 1000; i++) {
        const vector3d ring = RandomPointInRing(50.0, 50.0);
        EXPECT_NEAR(std::hypot(ring.x, ring.y), 50.0, 1e-9);
        const vector3d p = RandomPointOnSphere(3.0, 4.0);
        const double r = p.Length();
        EXPECT_GE(r, 3.0 - 1e-9);
        EXPECT_LT(r, 4.0 + 1e-9);
    }
}
