#include "game/views/NameSpread.h"

#include <gtest/gtest.h>

namespace {

using Box = NameSpread::Box;

// Names taken in order, each at the first of its places that meets no mark
// and no name placed before it, or nowhere (-1). The names are 40 x 10 px,
// the marks (stars' dots) 6 x 6 px.
TEST(NameSpread, ANameTakesItsFirstPlaceClearOfMarksAndEarlierNames) {
    struct Case {
        const char* what;
        std::vector<std::vector<Box>> places;
        std::vector<Box> marks;
        std::vector<int> expected;
    };
    const Box first{10, 0, 50, 10};
    const Box right{60, 0, 100, 10}, left{0, 0, 40, 10};
    const Case cases[] = {
        {"apart", {{first}, {Box{10, 20, 50, 30}}}, {}, {0, 0}},
        {"overlapping", {{first}, {Box{30, 5, 70, 15}}}, {}, {0, -1}},
        {"edges touching", {{first}, {Box{50, 0, 90, 10}}}, {}, {0, 0}},
        {"a hidden name covers nothing",
         {{first}, {Box{30, 5, 70, 15}}, {Box{60, 5, 100, 15}}},
         {},
         {0, -1, 0}},
        {"a dot inside the first place: the second", {{right, left}}, {Box{70, 2, 76, 8}}, {1}},
        {"a dot touching the place's edge", {{right, left}}, {Box{54, 2, 60, 8}}, {0}},
        {"dots in both places", {{right, left}}, {Box{70, 2, 76, 8}, Box{20, 2, 26, 8}}, {-1}},
        {"the second place taken by an earlier name", {{left}, {right, left}}, {Box{70, 2, 76, 8}}, {0, -1}},
        // Far apart: in cells of the screen far from one another, and far
        // off it, where the cells fold together.
        {"far apart", {{Box{1000, 900, 1040, 910}}, {Box{1000, 500, 1040, 510}}}, {}, {0, 0}},
        {"far off screen",
         {{Box{-9e5f, 9e5f, -8e5f, 9.1e5f}}, {Box{-8.5e5f, 9e5f, -7e5f, 9.1e5f}}},
         {},
         {0, -1}},
        {"a name across many cells meets a dot",
         {{Box{-500, 100, 900, 150}}},
         {Box{700, 140, 706, 146}},
         {-1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameSpread::Spread(c.places, c.marks), c.expected) << c.what;
}

} // namespace
