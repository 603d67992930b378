// Where the HUD's ring labels go (data/cvgui/labelplace.lua): the first of
// right, left, above, below that is on screen and clear of what they must
// not cover, such as the radar at the bottom of the screen; asked for a
// stack, the clear row nearest the ring over or under it, 17 px apart, or
// in a column a label's width (and 8 px) to its right or left.

#include "BindingsTest.h"

namespace {

class HudLabelPlaceTest : public BindingsTest {};

TEST_F(HudLabelPlaceTest, HudLabelsKeepOffTheRadarAndEachOther) {
    // An 800 x 600 screen whose radar (260 x 180, 10 px over the bottom,
    // centred) covers 270..530 by 410..590; a 60 x 14 label round an 8 px
    // ring sits 12 px from its centre.
    ASSERT_EQ(Run("lp = require 'cvgui.labelplace' "
                  "radar = { { min = Vector2(270, 410), max = Vector2(530, 590) } } "
                  "function place(x, y, placed, stack) "
                  "  local at = lp.Find(Vector2(x, y), Vector2(60, 14), 8, Vector2(800, 600), { radar, "
                  "placed }, stack) "
                  "  return at and string.format('%d %d', at.x, at.y) or 'none' "
                  "end "
                  "aside = { { min = Vector2(405, 280), max = Vector2(480, 320) } } "
                  "round = { { min = Vector2(330, 270), max = Vector2(480, 330) } } "
                  "column = { { min = Vector2(366, 0), max = Vector2(434, 600) } } "
                  "edge = { { min = Vector2(706, 0), max = Vector2(780, 600) } }"),
              "");
    struct Case {
        const char *call, *expected;
    };
    const Case cases[] = {
        {"place(400, 300, {})", "412 293"},    // free: to the right
        {"place(400, 300, aside)", "328 293"}, // right taken by a label: left
        {"place(790, 300, {})", "718 293"},    // right off screen: left
        {"place(400, 405, {})", "370 379"},    // beside would reach the radar: above
        {"place(400, 500, {})", "none"},       // ring over the radar: no place beside it
        {"place(250, 420, {})", "178 413"},    // left of the radar: left
        // Stacked: rows from 26 px over the ring's centre up and 12 px
        // under it down, each 17 px on.
        {"place(400, 500, {}, true)", "370 389"},    // over the radar: the first clear row, above it
        {"place(400, 300, round, true)", "370 240"}, // all four sides taken: the third row up
        {"place(790, 300, {}, true)", "738 274"},    // at the right edge: kept on screen
        {"place(400, 10, {}, true)", "370 22"},      // at the top: below
        // The column over and under the ring taken: the nearest row of the
        // column to its right, 68 px on.
        {"place(400, 300, column, true)", "438 274"},
        {"place(740, 300, edge, true)", "642 274"}, // no room on the right: left
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

} // namespace
