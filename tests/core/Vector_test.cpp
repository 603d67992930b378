/*
 * Pins down results of the vector and box arithmetic, so that a change of rounding, handedness or
 * fallback shows up as a failed test. Inputs that take the same calls stand in tables, the rest in
 * single expectations. Values expected to the last bit use EXPECT_EQ; those that may differ in the
 * last few bits use EXPECT_DOUBLE_EQ, or a tolerance.
 */
#include "core/Aabb.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

TEST(Vector3, NormalizedFallsBackBelowThreshold) {
    struct Case {
        vector3d in, out;
    };
    const Case cases[] = {
        {{1e-10, 0, 0}, {1, 0, 0}}, // squared length 1e-20: fallback
        {{0, 0, 0}, {1, 0, 0}},
        {{0, 2e-9, 0}, {0, 1, 0}}, // 4e-18 is above the threshold: divided
        {{3, 0, -4}, {0.6, 0, -0.8}},
    };
    for (const auto& c : cases) {
        const vector3d n = c.in.Normalized();
        EXPECT_DOUBLE_EQ(n.x, c.out.x);
        EXPECT_DOUBLE_EQ(n.y, c.out.y);
        EXPECT_DOUBLE_EQ(n.z, c.out.z);
    }
    EXPECT_EQ(vector2d(1e-10, 0).Normalized(), vector2d(1, 0));
    EXPECT_EQ(vector2d(0, -2).Normalized(), vector2d(0, -1));
}

TEST(Vector3, CrossAndDotAreRightHanded) {
    const vector3d x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x.Cross(y), vector3d(0, 0, 1));
    EXPECT_EQ(y.Cross(x), vector3d(0, 0, -1));
    EXPECT_EQ(vector3d(1, 2, 3).Cross(vector3d(4, 5, 6)), vector3d(-3, 6, -3));
    EXPECT_EQ(vector3d(1, 2, 3).Dot(vector3d(4, 5, 6)), 32);
    EXPECT_EQ(vector3d(2, 3, 6).Length(), 7);
}

TEST(Vector3, ArbRotateMatchesReferenceWithSinglePrecisionAxisLength) {
    // Reference values from a Python script that follows the rotation formula
    // with the axis length rounded through a 32-bit float
    // (vector_hash_model.py beside this file).
    struct Case {
        vector3d v, axis;
        double angle;
        vector3d expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 2}, M_PI / 2, {6.123233995736766e-17, 1, 0}},
        {{1, 2, 3}, {0.3, -1.1, 0.7}, 0.9, {-2.1174907208639602, 1.0796167010844075, 2.8897508392171947}},
    };
    for (const auto& c : cases) {
        vector3d v = c.v;
        v.ArbRotate(c.axis, c.angle);
        EXPECT_DOUBLE_EQ(v.x, c.expected.x);
        EXPECT_DOUBLE_EQ(v.y, c.expected.y);
        EXPECT_DOUBLE_EQ(v.z, c.expected.z);
        // The tolerance is wide because the axis is scaled by a length rounded to a float, so the
        // turned vector may be slightly longer or shorter.
        EXPECT_NEAR(v.Length(), c.v.Length(), 1e-6); // a rotation keeps length
    }
}

TEST(Vector2, AngleRotateAndPerpendiculars) {
    // Angles run counter-clockwise from +y and straight up gives a full turn, not 0: down is pi,
    // +x three quarters.
    EXPECT_DOUBLE_EQ(vector2d(0, 1).Angle(), 2 * M_PI);
    EXPECT_DOUBLE_EQ(vector2d(1, 0).Angle(), 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(vector2d(0, -1).Angle(), M_PI);
    const vector2d r = vector2d(1, 0).Rotate(M_PI / 2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(r.y, 1); // counter-clockwise
    EXPECT_EQ(vector2d(2, 3).Left(), vector2d(-3, 2));
    EXPECT_EQ(vector2d(2, 3).Right(), vector2d(3, -2));
}

TEST(Aabb, GrowsByPointsWithRadiusFromOrigin) {
    Aabb box;
    // An empty box is inside out, so the first point replaces both corners without a special case.
    EXPECT_EQ(box.min, vector3d(DBL_MAX, DBL_MAX, DBL_MAX));
    EXPECT_EQ(box.max, vector3d(-DBL_MAX, -DBL_MAX, -DBL_MAX));
    box.Update({0.03, 0.04, 0}); // distance 0.05: radius stays 0.1
    EXPECT_EQ(box.radius, 0.1);
    EXPECT_EQ(box.min, vector3d(0.03, 0.04, 0));
    box.Update({10, -2, 11}); // distance 15
    // This point moves the corners but lies about 5.9 from the origin, so the radius stays 15.
    box.Update({5, 3, -1});
    EXPECT_EQ(box.min, vector3d(0.03, -2, -1));
    EXPECT_EQ(box.max, vector3d(10, 3, 11));
    EXPECT_DOUBLE_EQ(box.radius, 15);
}
