#include "game/views/SectorMapLabels.h"

#include <gtest/gtest.h>

namespace {

// A star's name height by its depth with the default 15 px base size: the
// depth's 15 / 0.03 px per unit (500 |d|), never under 12 px, and never
// smaller for a nearer star.
TEST(SectorMapLabels, StarNamesShrinkWithDepthToAReadableFloor) {
    struct Case {
        float depth, size;
    };
    const Case cases[] = {
        {-0.002f, 12.0f}, // 1 px unclamped
        {-0.012f, 12.0f}, // 6 px unclamped
        {-0.024f, 12.0f}, // exactly the floor
        {-0.030f, 15.0f}, {-0.060f, 30.0f},
    };
    SectorMap::LabelParams params;
    float previous = 0.0f;
    for (const Case& c : cases) {
        const SectorMap::StarLabel label(100.0f, 100.0f, c.depth, Color4ub(255, 255, 255, 255), &params,
                                         "Sol", 2.0f, SystemPath(0, 0, 0, 0));
        EXPECT_NEAR(label.textSize, c.size, 1e-3f) << "depth " << c.depth;
        EXPECT_GE(label.textSize, previous) << "depth " << c.depth;
        previous = label.textSize;
    }
}

} // namespace
