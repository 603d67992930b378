/*
 * Checks splitting text at delimiters, converting between integers and text, and searching without
 * regard to ASCII case. Each test runs a table whose rows fix the edge cases callers may depend
 * on, such as empty input and out-of-range numbers.
 */
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Each character of the delimiter text separates on its own. Runs count as one and a trailing run
// adds no token, but a leading one gives an empty first token, so "===" yields one empty token and
// empty text yields none.
TEST(SplitString, TokensAtAnyDelimiter) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"key=a=b", "=", {"key", "a", "b"}},
        {"=b", "=", {"", "b"}},
        {"a==b", "=", {"a", "b"}},
        {"a=", "=", {"a"}},
        {"a===", "=", {"a"}},
        {"===", "=", {""}},
        {"", "=", {}},
        {"x, y;z", ",; ", {"x", "y", "z"}},
        {"no delimiter", "=", {"no delimiter"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitString(c.text, c.delimiters).ToVector(), c.tokens) << c.text;
        // Iterating must give the same tokens as ToVector.
        std::vector<std::string> iterated;
        for (std::string_view token : SplitString(c.text, c.delimiters))
            iterated.emplace_back(token);
        EXPECT_EQ(iterated, c.tokens);
    }
}

TEST(StringUtils, IntegerConversions) {
    EXPECT_EQ(ToString(-305), "-305");
    struct Case {
        const char* text;
        int result, value;
    };
    const Case cases[] = {
        {"42", 1, 42},
        {"  -7x", 1, -7},
        {"+5", 1, 5},
        {"abc", 0, 99},
        {"", 0, 99},
        {"-", 0, 99},
        {"99999999999", 1, INT_MAX},
        {"-99999999999", 1, INT_MIN},
    };
    for (const auto& c : cases) {
        // The 99 shows that a failed conversion leaves the output untouched. Numbers out of range
        // still return 1, clamped to INT_MAX or INT_MIN.
        int out = 99;
        EXPECT_EQ(FromString(&out, c.text), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(StringUtils, StrCaseStrIgnoresAsciiCaseOnly) {
    struct Case {
        const char* text;
        const char* pattern;
        int offset; // -1: not found
    };
    const Case cases[] = {
        {"Hello World", "WORLD", 6},
        {"abc", "", 0},
        {"abc", "abcd", -1},
        {"aab", "AB", 1},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9", 3}, // UTF-8 bytes compare as they are
        {"x\xc9", "\xe9", -1},                // and are never case-folded
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        const char* found = StrCaseStr(c.text, c.pattern);
        EXPECT_EQ(found ? int(found - c.text) : -1, c.offset) << c.text << " / " << c.pattern;
    }
}
