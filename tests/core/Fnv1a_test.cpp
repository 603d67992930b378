#include "core/Fnv1a.h"

#include <gtest/gtest.h>

#include <string_view>

// Names hashed at compile time (shader and material names) get the same value.
static_assert(Fnv1a64("texture0") == 0x57be0df964d4350cull);

// Reference values from fnv1a_model.py beside this file; the last two texts
// hold bytes above 0x7f, which are hashed as unsigned bytes.
TEST(Fnv1a, MatchesReferenceValues) {
    using namespace std::literals;
    const struct {
        std::string_view text;
        uint32_t hash32;
        uint64_t hash64;
    } cases[] = {
        {""sv, 0x811c9dc5u, 0xcbf29ce484222325ull},
        {"a"sv, 0xe40c292cu, 0xaf63dc4c8601ec8cull},
        {"Sol"sv, 0x44c0d541u, 0x9858c319faabf321ull},
        {"texture0"sv, 0xd610ec8cu, 0x57be0df964d4350cull},
        {"0123456789abcdef"sv, 0x87bc333du, 0x2e373913e5ad677dull},
        {"\xc3\xa9toile"sv, 0xb5fbd080u, 0xb1c43fc4d2eddde0ull},
        {"\xff\x80"sv, 0xee1eea4au, 0x0a9a2607b6f6e56aull},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fnv1a32(c.text), c.hash32) << c.text;
        EXPECT_EQ(Fnv1a64(c.text), c.hash64) << c.text;
    }
}
