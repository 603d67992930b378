#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

// "é" is C3 A9, "€" E2 82 AC, "𝄞" F0 9D 84 9E.
TEST(Utf8Cut, KeepsWholeCharactersWithinTheBound) {
    struct Case {
        std::string text;
        size_t bound;
        size_t kept;
    };
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abc", 2, 2},
        {"abc", 0, 0},
        {"a\xC3\xA9", 2, 1},
        {"a\xC3\xA9z", 3, 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3},
        {"\xF0\x9D\x84\x9E!", 3, 0},
        {"\xF0\x9D\x84\x9E!", 4, 4},
        // Stray continuation bytes go with the byte before them.
        {"\x80\x80\x80", 2, 0},
        {"ab\x80\x80", 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::CutLength(c.text, c.bound), c.kept) << c.text << " at " << c.bound;
        EXPECT_EQ(Utf8::Cut(c.text, c.bound), c.text.substr(0, c.kept)) << c.text << " at " << c.bound;
    }
}

TEST(Utf8Decode, ReadsWellFormedSequencesAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool valid;
        char32_t codePoint;
        size_t length;
    };
    const Case cases[] = {
        {"A", true, U'A', 1},
        {"\xC3\xA9z", true, 0xE9, 2},
        {"\xE2\x82\xAC", true, 0x20AC, 3},
        {"\xF0\x9D\x84\x9E", true, 0x1D11E, 4},
        {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        // A continuation byte or a lead byte no sequence has: that byte.
        {"\x80", false, 0, 1},
        {"\xC0\x80", false, 0, 1},
        {"\xF5\x80\x80\x80", false, 0, 1},
        // Overlong, a surrogate, past U+10FFFF: the lead byte alone.
        {"\xE0\x80\x80", false, 0, 1},
        {"\xED\xA0\x80", false, 0, 1},
        {"\xF4\x90\x80\x80", false, 0, 1},
        // Broken or cut short after a good start: as far as it went well.
        {"\xE2\x82z", false, 0, 2},
        {"\xF0\x9D\x84", false, 0, 3},
    };
    for (const Case& c : cases) {
        const Utf8::Decoded decoded = Utf8::Decode(c.text);
        EXPECT_EQ(decoded.valid, c.valid) << c.text;
        EXPECT_EQ(decoded.length, c.length) << c.text;
        if (c.valid)
            EXPECT_EQ(decoded.codePoint, c.codePoint) << c.text;
    }
}
