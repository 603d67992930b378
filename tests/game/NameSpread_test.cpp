#include "game/views/NameSpread.h"

#include <gtest/gtest.h>

namespace {

using NameSpread::Box;
using NameSpread::Place;

// Names taken in order, each at its first free place: right of its mark,
// else left, else nowhere. The boxes are 40 x 10 px.
TEST(NameSpread, EachNameTakesItsFirstFreePlace) {
    struct Case {
        const char* what;
        std::vector<std::array<Box, 2>> places;
        std::vector<Place> expected;
    };
    const Box right0{10, 0, 50, 10}, left0{-50, 0, -10, 10};
    const Case cases[] = {
        {"apart",
         {{right0, left0}, {Box{10, 20, 50, 30}, Box{-50, 20, -10, 30}}},
         {Place::First, Place::First}},
        {"both taken",
         {{right0, left0}, {Box{30, 5, 70, 15}, Box{-10, 5, 30, 15}}},
         {Place::First, Place::None}},
        {"left free",
         {{right0, left0}, {Box{45, 8, 85, 18}, Box{-45, 8, -5, 18}}},
         {Place::First, Place::Second}},
        {"edges touching",
         {{right0, left0}, {Box{50, 0, 90, 10}, Box{-30, 0, 10, 10}}},
         {Place::First, Place::First}},
        {"the first keeps its place",
         {{right0, left0}, {right0, left0}, {right0, left0}},
         {Place::First, Place::Second, Place::None}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameSpread::Spread(c.places), c.expected) << c.what;
}

} // namespace
