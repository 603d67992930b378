/*
 * Checks the text made for dates, distances, durations and money against tables of expected
 * strings. The formatters take their month names, unit texts and number separators from global
 * Lang buffers, so the fixture overwrites those before each test and puts the old contents back
 * afterwards. A test may overwrite a buffer again midway to try other separators or group sizes,
 * and that change is undone too.
 */
#include "core/UnitFormats.h"

#include "core/Lang.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets core texts for one test and restores them afterwards.
class UnitFormats : public testing::Test {
protected:
    // Saves the old text before overwriting it. The new text must fit the buffer, as strcpy checks
    // no length.
    void Set(char* buffer, const char* text) {
        m_saved.emplace_back(buffer, buffer);
        std::strcpy(buffer, text);
    }
    void SetUp() override {
        Set(Lang::MONTH_JAN, "Jan");
        Set(Lang::MONTH_FEB, "Feb");
        Set(Lang::MONTH_SEP, "September");
        Set(Lang::MONTH_DEC, "Dec");
        Set(Lang::UNIT_AU, "AU");
        Set(Lang::UNIT_LY, "ly");
        // The duration units carry their own spacing, which is why an expected text can end in a
        // space, as "1m " does.
        Set(Lang::UNIT_WEEKS, "w ");
        Set(Lang::UNIT_DAYS, "d ");
        Set(Lang::UNIT_HOURS, "h ");
        Set(Lang::UNIT_MINUTES, "m ");
        Set(Lang::UNIT_SECONDS, "s");
        Set(Lang::NUMBER_DECIMAL_POINT, ".");
        Set(Lang::NUMBER_GROUP_NUM, "3");
        Set(Lang::NUMBER_GROUP_MIN, "10000");
        Set(Lang::NUMBER_GROUP_SEP, ",");
    }
    void TearDown() override {
        // Newest first, because a buffer may be saved more than once: the money test sets the
        // group size to "3", "0" and "-2", and only the reverse order ends on the text from before
        // the test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            std::strcpy(it->first, it->second.c_str());
    }

private:
    std::vector<std::pair<char*, std::string>> m_saved;
};

} // namespace

TEST_F(UnitFormats, Dates) {
    // Calendar dates from Python's datetime, counting from 3200-01-01
    // (calendar_model.py beside this file).
    struct Case {
        double gameTime;
        const char* date;
        const char* dateOnly;
    };
    // 2682061.5 is 31 days (2678400) plus 3661.5 seconds. Fractions drop towards zero, so -1.5 is
    // one second before midnight, not two.
    const Case cases[] = {
        {0, "00:00:00 1 Jan 3200", "1 Jan 3200"},
        {2682061.5, "01:01:01 1 Feb 3200", "1 Feb 3200"},
        {-1.5, "23:59:59 31 Dec 3199", "31 Dec 3199"},
        {31622400, "00:00:00 1 Jan 3201", "1 Jan 3201"},
        {1e9, "01:46:40 9 September 3231", "9 September 323"}, // cut to 15 bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDate(c.gameTime), c.date);
        EXPECT_EQ(FormatDateOnly(c.gameTime), c.dateOnly);
    }
}

TEST_F(UnitFormats, Distances) {
    struct Case {
        double metres;
        int precision;
        const char* text;
    };
    // Metres come out whole whatever the precision: 12.6 with 2 gives "13 m".
    const Case cases[] = {
        {999, 2, "999 m"},
        {12.6, 2, "13 m"},
        {1500, 2, "1.50 km"},
        {2.5e6, 2, "2.50 Mm"},
        {1.49598e11 * 2, 3, "2.000 AU"},
        {9460699482816512.0 * 4.3, 1, "4.3 ly"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDistance(c.metres, c.precision), c.text) << c.metres;
}

TEST_F(UnitFormats, Durations) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Zero parts are left out, and seconds are dropped from an hour up: 3661 gives "1h 1m ", but
    // 61.9 gives "1m 1s".
    const Case cases[] = {
        {90061, "1d 1h 1m "},           {59, "59s"},      {60, "1m "},          {0, "0s"}, {61.9, "1m 1s"},
        {3600 * 24 * 15 + 7, "2w 1d "}, {3661, "1h 1m "}, {std::nan(""), "0s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST_F(UnitFormats, MoneyWithGroupsAndDecimalPoint) {
    struct Case {
        double hundredths;
        bool cents;
        const char* text;
    };
    // Grouping goes by the whole amount, not the hundredths: 1000000 is 10,000 and just reaches
    // the minimum. 1e20 is more than a 64-bit integer holds.
    const Case cases[] = {
        {123456789, true, "$1,234,567.89"},
        {123456789, false, "$1,234,568"},
        {-250, true, "-$2.50"},
        {-123456789, true, "-$1,234,567.89"},
        {999999, true, "$9999.99"}, // below the grouping minimum
        {1000000, false, "$10,000"},
        {150, false, "$2"}, // halves away from zero
        {-150, false, "-$2"},
        {1e20, false, "$1,000,000,000,000,000,000"},
        {std::numeric_limits<double>::infinity(), true, "$inf"},
        {-std::numeric_limits<double>::infinity(), false, "-$inf"},
        {std::nan(""), true, "$nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMoney(c.hundredths, c.cents), c.text) << c.hundredths;

    Set(Lang::NUMBER_DECIMAL_POINT, "{dp}");
    Set(Lang::NUMBER_GROUP_SEP, " ");
    EXPECT_EQ(FormatMoney(-250, true), "-$2{dp}50");
    // A plain space as separator comes out as a no-break space. The literal is split because the
    // digits after \xa0 would otherwise be read as part of the escape.
    EXPECT_EQ(FormatMoney(123456789, true), "$1\xc2\xa0"
                                            "234\xc2\xa0"
                                            "567{dp}89");
    // A group size of 0 turns grouping off, even above the minimum.
    Set(Lang::NUMBER_GROUP_NUM, "0");
    EXPECT_EQ(FormatMoney(123456789, false), "$1234568");
    Set(Lang::NUMBER_GROUP_NUM, "-2"); // nonsense group sizes are ignored
    EXPECT_EQ(FormatMoney(123456789, false), "$1234568");
}
