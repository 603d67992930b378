/*
 * Checks Slerp in float and double against tables of expected results. Each row gives two
 * rotations, a fraction and the result, and the helper compares the four components one by one.
 * The rows cover ordinary arcs, targets on the far side and rotations so close that a plain blend
 * is used.
 */
#include "core/Quaternion.h"

#include <gtest/gtest.h>

namespace {

// A quaternion and its negation are the same rotation but fail here, so the sign of a result
// matters too.
template <typename T>
void ExpectQuaternionNear(const Quaternion<T>& a, const Quaternion<T>& b, T tolerance) {
    EXPECT_NEAR(a.w, b.w, tolerance);
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

template <typename T>
struct SlerpCase {
    Quaternion<T> from, to;
    T fraction;
    Quaternion<T> expected;
};

} // namespace

// From quaternion_model.py beside this file: the shorter arc (a target on the
// far side is negated first), and a plain blend of rotations within 1e-4 of
// each other.
TEST(Quaternion, SlerpTakesTheShorterArcAndBlendsNearRotationsLinearly) {
    // The third row negates the first row's target and expects the same result, which shows the
    // shorter arc. In the last row the blend is a plain average: 0.0044721 halves to 0.0022361.
    const SlerpCase<float> single[] = {
        {{1.0f, 0.0f, 0.0f, 0.0f},
         {0.7071067690849304f, 0.0f, 0.0f, 0.7071067690849304f},
         0.5f,
         {0.9238796234130859f, 0.0f, 0.0f, 0.38268348574638367f}},
        {{1.0f, 0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 0.0f, 1.0f},
         0.25f,
         {0.9238795042037964f, 0.0f, 0.0f, 0.3826834559440613f}},
        {{1.0f, 0.0f, 0.0f, 0.0f},
         {-0.7071067690849304f, 0.0f, 0.0f, -0.7071067690849304f},
         0.5f,
         {0.9238796234130859f, 0.0f, 0.0f, 0.38268348574638367f}},
        {{1.0f, 0.0f, 0.0f, 0.0f},
         {0.9999899864196777f, 0.004472100175917149f, 0.0f, 0.0f},
         0.5f,
         {0.9999949932098389f, 0.0022360500879585743f, 0.0f, 0.0f}},
    };
    for (const auto& c : single)
        ExpectQuaternionNear(Slerp(c.from, c.to, c.fraction), c.expected, 2e-7f);

    // In the third row the dot product is -0.5, so the target is negated and the arc becomes 60
    // degrees; fraction 0.4 is then 24 degrees along it. In the second row the dot product is 0
    // and the target keeps its sign.
    const SlerpCase<double> twice[] = {
        {{0.5, 0.5, 0.5, 0.5},
         {0.7071067811865476, 0, 0.7071067811865476, 0},
         0.3,
         {0.602907642126791, 0.36946227827088557, 0.602907642126791, 0.36946227827088557}},
        {{0.7071067811865476, 0.7071067811865476, 0, 0},
         {0, 0, -0.7071067811865476, -0.7071067811865476},
         0.75,
         {0.2705980500730985, 0.2705980500730985, -0.6532814824381883, -0.6532814824381883}},
        {{0.7071067811865476, 0.7071067811865476, 0, 0},
         {-0.7071067811865476, 0, -0.7071067811865476, 0},
         0.4,
         {0.8120237272259568, 0.4799246488165451, 0.3320990784094117, 0.0}},
        {{1, 0, 0, 0}, {0.99999999, 0.0001414213527, 0, 0}, 0.5, {0.999999995, 7.071067635e-05, 0.0, 0.0}},
    };
    // The bound is a few rounding steps of a double, so any step done in float would fail.
    for (const auto& c : twice)
        ExpectQuaternionNear(Slerp(c.from, c.to, c.fraction), c.expected, 1e-15);
}
