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

// A star's name sits right of the star, its radius and twice the margin
// (the 2 px gap scaled by the depth: 2 px at -0.03) away, centred on the
// star's height, or as far left of it; hovering it picks the star while it
// shows, the star's disc does even while it does not.
TEST(SectorMapLabels, StarNamesSitBesideTheirStarAndHoverWhileShown) {
    SectorMap::LabelParams params;
    SectorMap::StarLabel label(100.0f, 100.0f, -0.03f, Color4ub(255, 255, 255, 255), &params, "Sol", 2.0f,
                               SystemPath(0, 0, 0, 0));
    label.textWidth = 50.0f;
    const NameSpread::Box box = label.NameBox();
    EXPECT_FLOAT_EQ(box.x0, 106.0f);
    EXPECT_FLOAT_EQ(box.y0, 92.5f);
    EXPECT_FLOAT_EQ(box.x1, 156.0f);
    EXPECT_FLOAT_EQ(box.y1, 107.5f);
    EXPECT_TRUE(label.IsHovered(ImVec2(130.0f, 100.0f)));
    EXPECT_FLOAT_EQ(label.LeftNameX(), 44.0f);
    label.textPosition.x = label.LeftNameX();
    EXPECT_TRUE(label.IsHovered(ImVec2(70.0f, 100.0f)));
    EXPECT_FALSE(label.IsHovered(ImVec2(130.0f, 100.0f)));
    label.textPosition.x = label.RightNameX();
    label.nameShown = false;
    EXPECT_FALSE(label.IsHovered(ImVec2(130.0f, 100.0f)));
    EXPECT_TRUE(label.IsHovered(ImVec2(100.5f, 100.5f)));
}

} // namespace
