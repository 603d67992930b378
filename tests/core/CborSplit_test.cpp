#include "core/CborSplit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../support/ByteString.h"

namespace {

constexpr std::size_t kNoSplitLimit = 1000000;

struct FoundArray {
    std::size_t head, end, ordinal, depth;
    std::vector<std::size_t> elements;
};

} // namespace

// The array whose bytes are most is found, with each element's offset
// (worked out by hand from the bytes), its place among the containers and
// its depth; arrays of more but shorter elements and maps do not count.
TEST(CborSplit, FindsTheArrayOfMostBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        FoundArray found;
    };
    const Case cases[] = {
        {"the root array", Bytes({0x83, 0x01, 0x62, 'a', 'b', 0xF6}), {0, 6, 0, 0, {1, 2, 5, 6}}},
        // {"a": [1, 2, 3], "b": [ "xxxx", [] ]}: the second array has fewer
        // elements but more bytes.
        {"more bytes, not more elements",
         Bytes({0xA2, 0x61, 'a', 0x83, 1, 2, 3, 0x61, 'b', 0x82, 0x64, 'x', 'x', 'x', 'x', 0x80}),
         {9, 16, 2, 1, {10, 15, 16}}},
        // [[1, [2]], 3]: the outer array is longest; the inner ones open
        // after it.
        {"nested arrays", Bytes({0x82, 0x82, 0x01, 0x81, 0x02, 0x03}), {0, 6, 0, 0, {1, 5, 6}}},
        // {_ "k": [_ 1, 2.5 ]}: indefinite map and array; the array's break
        // is inside its end but after its last element.
        {"indefinite containers",
         Bytes({0xBF, 0x61, 'k', 0x9F, 0x01, 0xF9, 0x41, 0x00, 0xFF, 0xFF}),
         {3, 9, 1, 1, {4, 5, 8}}},
        // An indefinite text of two chunks and a 4-byte length are skipped
        // whole.
        {"chunked text and long lengths",
         Bytes({0x82, 0x7F, 0x61, 'a', 0x61, 'b', 0xFF, 0x1A, 0, 0, 0, 7}),
         {0, 12, 0, 0, {1, 7, 12}}},
    };
    for (const Case& c : cases) {
        const auto found = CborSplit::FindLongestArray(c.bytes, kNoSplitLimit, 512);
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->head, c.found.head) << c.what;
        EXPECT_EQ(found->end, c.found.end) << c.what;
        EXPECT_EQ(found->ordinal, c.found.ordinal) << c.what;
        EXPECT_EQ(found->depth, c.found.depth) << c.what;
        EXPECT_EQ(found->elements, c.found.elements) << c.what;
    }
}

// Whatever the walk cannot vouch for is left to the serial decode: damage,
// forms saves never use, trailing bytes, and documents past a limit.
TEST(CborSplit, FindsNothingItCannotVouchFor) {
    // [1, [2, 3]]: five values, two levels.
    const std::string five = Bytes({0x82, 0x01, 0x82, 0x02, 0x03});
    EXPECT_TRUE(CborSplit::FindLongestArray(five, 5, 2));
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t values = kNoSplitLimit;
        std::size_t nesting = 512;
    };
    const Case cases[] = {
        {"one value too many", five, 4},
        {"one level too deep", five, kNoSplitLimit, 1},
        {"no array", Bytes({0xA1, 0x61, 'a', 0x01})},
        {"truncated", Bytes({0x83, 0x01, 0x02})},
        {"truncated string", Bytes({0x81, 0x63, 'a'})},
        {"bytes after the item", Bytes({0x80, 0x00})},
        {"a tag", Bytes({0x81, 0xC1, 0x01})},
        {"undefined", Bytes({0x81, 0xF7})},
        {"a simple value", Bytes({0x81, 0xF8, 0x20})},
        {"a reserved length", Bytes({0x81, 0x1C})},
        {"an indefinite integer", Bytes({0x81, 0x1F})},
        {"a break outside an indefinite item", Bytes({0x81, 0xFF})},
        {"an indefinite map missing a value", Bytes({0xBF, 0x61, 'a', 0xFF})},
        {"an indefinite chunk in indefinite text", Bytes({0x81, 0x7F, 0x7F, 0xFF, 0xFF})},
        {"a binary chunk in text", Bytes({0x81, 0x7F, 0x41, 'a', 0xFF})},
        {"more elements than bytes", Bytes({0x9A, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(CborSplit::FindLongestArray(c.bytes, c.values, c.nesting)) << c.what;
}
