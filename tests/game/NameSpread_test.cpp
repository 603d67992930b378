#include "game/views/NameSpread.h"

#include <gtest/gtest.h>

namespace {

// Names taken in order, each shown where its box meets no box of a name
// shown before it. The boxes are 40 x 10 px.
TEST(NameSpread, ANameShowsWhereNoEarlierNameIs) {
    struct Case {
        const char* what;
        std::vector<NameSpread::Box> boxes;
        std::vector<bool> expected;
    };
    const NameSpread::Box first{10, 0, 50, 10};
    const Case cases[] = {
        {"apart", {first, NameSpread::Box{10, 20, 50, 30}}, {true, true}},
        {"overlapping", {first, NameSpread::Box{30, 5, 70, 15}}, {true, false}},
        {"edges touching", {first, NameSpread::Box{50, 0, 90, 10}}, {true, true}},
        {"a hidden name covers nothing",
         {first, NameSpread::Box{30, 5, 70, 15}, NameSpread::Box{60, 5, 100, 15}},
         {true, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameSpread::Spread(c.boxes), c.expected) << c.what;
}

} // namespace
