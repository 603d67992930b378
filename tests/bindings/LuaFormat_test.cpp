/*
 * Checks the texts the script module "Format" makes from numbers. The fixture writes known words,
 * separators and templates into the global Lang buffers before loading the module, and each test
 * evaluates calls and compares the results. A test may overwrite a buffer, since the next set-up
 * writes the same ones again.
 */
#include <cstdio>

#include "BindingsTest.h"
#include "core/Lang.h"

namespace {

// The buffer must hold at least coreTextSize bytes; a longer text is cut to fit with its
// terminator. Passing the text through "%s" keeps the percent signs of templates such as "%mass t"
// as they are.
void SetText(char* buffer, const char* text) {
    std::snprintf(buffer, Lang::coreTextSize, "%s", text);
}

// A small language with known texts: point as decimal point, comma groups of
// three from 1000 up.
class FormatTest : public BindingsTest {
protected:
    void SetUp() override {
        BindingsTest::SetUp();
        SetText(Lang::UNIT_AU, "AU");
        SetText(Lang::UNIT_LY, "ly");
        SetText(Lang::UNIT_WEEKS, "w ");
        SetText(Lang::UNIT_DAYS, "d ");
        SetText(Lang::UNIT_HOURS, "h ");
        SetText(Lang::UNIT_MINUTES, "min ");
        SetText(Lang::UNIT_SECONDS, "s");
        SetText(Lang::NUMBER_DECIMAL_POINT, ".");
        SetText(Lang::NUMBER_GROUP_SEP, ",");
        SetText(Lang::NUMBER_GROUP_NUM, "3");
        SetText(Lang::NUMBER_GROUP_MIN, "1000");
        SetText(Lang::NUMBER_G, "%acceleration{f:.2} G");
        SetText(Lang::NUMBER_TONNES, "%mass t");
        SetText(Lang::MONTH_JAN, "Jan");
        SetText(Lang::MONTH_FEB, "Feb");
        SetText(Lang::MONTH_DEC, "Dec");
        ASSERT_EQ(Run("Format = require 'Format'"), "");
    }
};

// Expected texts computed separately by format_model.py beside this file
// (datetime for the calendar, math.trunc of amount * 100 in double precision,
// printf rounding).
TEST_F(FormatTest, TextsMatchIndependentlyComputedValues) {
    // Cents are cut off, not rounded: 0.29 * 100 is just under 29 in double precision, so 28 cents
    // are shown. Without cents 1234.5 becomes 1,235. Durations leave out units that are zero and
    // keep the unit's trailing space, as in "1h ". The year 3200 is a leap year of 366 days, so
    // day 730 after its start is 364 days into 3201, which is 31 December.
    const std::pair<const char*, const char*> cases[] = {
        {"Format.Distance(999.4)", "999 m"},
        {"Format.Distance(1000)", "1.00 km"},
        {"Format.Distance(1234567)", "1.23 Mm"},
        {"Format.Distance(1495980000)", "0.01 AU"},
        {"Format.Distance(946069948281651.2)", "0.10 ly"},
        {"Format.Distance(9460699482816512)", "1.00 ly"},
        {"Format.Distance(-5)", "-5 m"},
        {"Format.Duration(0)", "0s"},
        {"Format.Duration(90)", "1min 30s"},
        {"Format.Duration(3600)", "1h "},
        {"Format.Duration(8 * 86400)", "1w 1d "},
        {"Format.Money(1234.5)", "$1,234.50"},
        {"Format.Money(1234.5, false)", "$1,235"},
        {"Format.Money(-0.5)", "-$0.50"},
        {"Format.Money(999.99)", "$999.99"},
        {"Format.Money(0.29)", "$0.28"},
        {"Format.Money(19.99)", "$19.98"},
        {"Format.Money(1234567.891)", "$1,234,567.89"},
        {"Format.Money(-2000, false)", "-$2,000"},
        // Only a boolean switches cents off.
        {"Format.Money(5, nil)", "$5.00"},
        {"Format.Money(5, 'no')", "$5.00"},
        {"Format.Date(0)", "00:00:00 1 Jan 3200"},
        {"Format.Date(86400 * 31 + 3661)", "01:01:01 1 Feb 3200"},
        {"Format.DateOnly(86400 * 730 + 59)", "31 Dec 3201"},
        {"Format.AccelG(9.81)", "9.81 G"},
        // A reference without a spec: six significant digits.
        {"Format.MassTonnes(12.345678)", "12.3457 t"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(FormatTest, LongTextsAndTemplatesWithoutReference) {
    // With this twelve-letter month the text ends after 15 characters, just before the year.
    SetText(Lang::MONTH_JAN, "Januaryyyyyy");
    EXPECT_EQ(Eval("Format.DateOnly(0)"), "1 Januaryyyyyy ");
    // The template has no place for the number, so it comes back unchanged.
    SetText(Lang::NUMBER_G, "plain");
    EXPECT_EQ(Eval("Format.AccelG(3)"), "plain");
}

TEST_F(FormatTest, NumbersAreChecked) {
    for (const char* call : {"Format.Distance('far')", "Format.Duration()", "Format.Money({})",
                             "Format.Date(nil)", "Format.MassTonnes(true)"}) {
        const std::string error = Run(std::string("return ") + call);
        // Run gives an empty text when nothing is raised, so a call that accepted its argument
        // fails both checks.
        EXPECT_NE(error.find("bad argument #1"), std::string::npos) << call << ": " << error;
        EXPECT_NE(error.find("number expected"), std::string::npos) << call << ": " << error;
    }
}

} // namespace
