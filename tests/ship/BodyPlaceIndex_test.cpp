/*
 * Checks a map from body address to number: one index, reused throughout, gives back each inserted
 * value at sizes from 1 to 4000 and forgets them on Clear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ship/BodyPlaceIndex.h"

// Addresses stand in for bodies: the index never follows them.
TEST(BodyPlaceIndex, FindsEveryBodyThroughGrowthAndClear) {
    std::vector<char> memory(4096 * 16);
    auto body = [&memory](size_t i) { return reinterpret_cast<const Body*>(&memory[i * 16]); };
    BodyPlaceIndex index;
    EXPECT_EQ(index.Find(body(0)), -1);
    for (const size_t count : {1, 7, 8, 9, 1000, 4000}) {
        SCOPED_TRACE(count);
        index.Clear();
        for (size_t i = 0; i < count; i++)
            index.Insert(body(i), uint32_t(count - i));
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(index.Find(body(i)), int64_t(count - i));
        // The counts rise, so body(count) has not been inserted in an earlier round either.
        EXPECT_EQ(index.Find(body(count)), -1);
        EXPECT_EQ(index.Find(nullptr), -1);
    }
    index.Clear();
    EXPECT_EQ(index.Find(body(3)), -1);
}
