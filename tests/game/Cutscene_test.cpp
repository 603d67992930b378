/*
 * Checks the tombstone and intro cutscenes. Their distance curves are static functions of time and
 * are tested with plain numbers, without a renderer. The drawing tests use the GameViewsTest
 * fixture, render into its target and judge the pixels read back.
 */
#include "GameViewsTest.h"

#include "game/views/Cutscene.h"
#include "ship/ShipType.h"

namespace {

TEST(Cutscene, TombstoneComesCloserAndStops) {
    // The distance is 150 - 30 * t, held at 30 from 4 s on: at 8 s the formula alone would give
    // -90, behind the eye.
    const std::pair<float, float> cases[] = {{0, 150}, {2, 90}, {4, 30}, {8, 30}, {1, 120}};
    for (const auto& [t, distance] : cases)
        EXPECT_FLOAT_EQ(Tombstone::DistanceAt(t), distance) << t;
}

// Ease out over 2 s, hold, ease in over 2 s; never beyond either end.
TEST(Cutscene, IntroShipDistanceStaysBetweenItsEnds) {
    const float far = -10000, near = -17;
    // Both eases are quadratic. At 1 s, halfway in, the ease out has covered 1 - 0.5 * 0.5 = 0.75
    // of the way; at 13 s the ease in that began at 12 s has covered 0.5 * 0.5 = 0.25.
    const std::pair<float, float> cases[] = {{0, far},      {1, far + (near - far) * 0.75f},   {2, near},
                                             {11.9f, near}, {13, near + (far - near) * 0.25f}, {14, far},
                                             {30, far}};
    for (const auto& [t, distance] : cases)
        EXPECT_FLOAT_EQ(Intro::DistanceAt(t, far, near), distance) << t;
}

using CutsceneGL = GameViewsTest;

TEST_F(CutsceneGL, TombstoneIsDrawnInTheMiddle) {
    Tombstone stone(renderer, kViewSize, kViewSize);
    ASSERT_TRUE(stone.GetModel());
    BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
    stone.Draw(4);
    const PixelImage image = ReadPixelFrame(renderer, target.get());
    const uint8_t* centre = image.At(kViewSize / 2, kViewSize / 2);
    // The frame was cleared to black, so light at the centre must come from the stone, drawn here
    // at its closest.
    EXPECT_GT(centre[0] + centre[1] + centre[2], 30);
    EXPECT_EQ(Brightness(ReadPixelFrame(renderer, target.get())) > 0, true);
}

// With no playable ship the intro shows its background alone.
TEST_F(CutsceneGL, IntroWithoutShipsDrawsOnlyTheBackground) {
    // The list is static and shared with other tests, so it has to be put back afterwards.
    const auto saved = ShipType::playableIds;
    ShipType::playableIds.clear();
    {
        Intro intro(renderer, kViewSize, kViewSize);
        EXPECT_EQ(intro.GetModelCount(), 0u);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        intro.Draw(0.016f);
        EXPECT_FALSE(intro.GetModel());
        EXPECT_GT(Brightness(ReadPixelFrame(renderer, target.get())), 0);
    }
    // Restored before the second Intro is built, because its model count must match the full list.
    ShipType::playableIds = saved;
    Intro intro(renderer, kViewSize, kViewSize);
    EXPECT_EQ(intro.GetModelCount(), saved.size());
    intro.Draw(0.016f);
    EXPECT_TRUE(intro.GetModel());
    EXPECT_FALSE(intro.IsZooming());
}

} // namespace
