// How a name is shortened to one line of a width (data/cvgui/textfit.lua):
// whole when it fits, else its longest start that fits with an ellipsis,
// cut between two characters and without blanks before the ellipsis. Widths
// here are byte counts, so that every cut is worked out by hand: the
// ellipsis is three bytes, a Cyrillic letter two, a CJK character three.

#include "BindingsTest.h"

namespace {

class TextFitTest : public BindingsTest {};

TEST_F(TextFitTest, ANameIsCutBetweenCharactersToFitItsWidth) {
    ASSERT_EQ(
        Run("textfit = require 'cvgui.textfit' "
            "function fit(text, width) return textfit.Shorten(text, width, function(t) return #t end) end"),
        "");
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"resume", 6, "resume"},                          // fits exactly: whole
        {"Courier run round Sol", 12, "Courier r\u2026"}, // 9 bytes and the ellipsis
        {"Courier run round Sol", 11, "Courier\u2026"},   // the blank before the cut goes
        {"\u041f\u043e\u043b\u0451\u0442 ok", 10,
         "\u041f\u043e\u043b\u2026"}, // 7 bytes would split the fourth letter
        {"\u041f\u043e\u043b\u0451\u0442 ok", 11, "\u041f\u043e\u043b\u0451\u2026"},
        {"\u8a9e\u8a9e\u8a9e\u8a9e", 11, "\u8a9e\u8a9e\u2026"}, // 8 bytes would split the third
        {"WWWW", 2, "\u2026"},                                  // not one letter fits
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("fit('" + std::string(c.text) + "', " + std::to_string(c.width) + ")"), c.expected)
            << c.text << " in " << c.width;
}

} // namespace
