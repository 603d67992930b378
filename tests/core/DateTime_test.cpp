/*
 * Checks that calendar dates, microsecond timestamps and game times convert into one another
 * without drift. A timestamp counts microseconds from 2001-01-01 and is negative before it, while
 * a game time counts seconds from 3200-01-01. Known dates serve as fixed points, then a walk over
 * 9999 years covers each day between them, and the remaining tests take the edges: negative
 * counts, months out of range and values too large to hold.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

using Time::DateTime;

namespace {

struct CalendarCase {
    int year, month, day;
    int64_t microseconds; // since 2001-01-01, from calendar_model.py (Python's datetime)
};

const CalendarCase kCalendar[] = {
    {2001, 1, 1, 0},
    {1970, 1, 1, -978307200000000},
    {3200, 1, 1, 37836720000000000},
    {2100, 3, 1, 3129235200000000},
    {2400, 2, 29, 12596256000000000},
    {2400, 12, 31, 12622694400000000},
    {1, 1, 1, -63113904000000000},
    {9999, 12, 31, 252423907200000000},
    {1600, 2, 29, -12649305600000000},
};

} // namespace

TEST(DateTime, ConstructsAndSplitsKnownDates) {
    for (const auto& c : kCalendar) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        DateTime t(c.year, c.month, c.day, 0, 0, 0, 0);
        EXPECT_EQ(t.GetTimestamp(), c.microseconds);
        int y, m, d;
        t.GetDate(&y, &m, &d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(DateTime, EveryDayFromYearOneTo9999RoundTrips) {
    // Goes up by one for each valid day, so a leap day wrongly refused by IsValidDateTime would
    // leave the next date one day off.
    int64_t expectedDays = -730485; // 0001-01-01
    for (int year = 1; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                if (!Time::IsValidDateTime(year, month, day, 0, 0, 0, 0))
                    continue;
                DateTime t(year, month, day);
                ASSERT_EQ(t.GetTimestamp(), expectedDays * 86400000000LL)
                    << year << "-" << month << "-" << day;
                int y, m, d;
                t.GetDate(&y, &m, &d);
                ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
                ++expectedDays;
            }
        }
    }
}

TEST(DateTime, MicrosecondBeforeEpochIsEndOfPreviousDay) {
    DateTime t(-1);
    int y, m, d, h, min, s, us;
    t.GetDate(&y, &m, &d);
    t.GetTime(&h, &min, &s, &us);
    // Day and time must both round down: -1 / 86400000000 truncates to day 0, but the right split
    // is day -1 with 86399999999 microseconds left over.
    EXPECT_EQ((std::array{y, m, d, h, min, s, us}), (std::array{2000, 12, 31, 23, 59, 59, 999999}));
    EXPECT_EQ(t.ToTimeString(), "23:59:59.999999");
    EXPECT_EQ(DateTime(2026, 12, 12, 9, 5, 3, 250).ToTimeString(), "09:05:03.000250");
}

TEST(DateTime, GameTimeTruncatesTowardZeroAndFloorsBack) {
    const DateTime gameEpoch(3200, 1, 1);
    EXPECT_EQ(DateTime::FromGameTime(0.9), gameEpoch);
    EXPECT_EQ(DateTime::FromGameTime(-0.9), gameEpoch);
    // The half second is cut, leaving 86400 seconds, exactly one day.
    EXPECT_EQ(DateTime::FromGameTime(86400.5), DateTime(3200, 1, 2));
    // A single microsecond before the epoch becomes a full second, whereas -0.9 above was cut to
    // 0.
    EXPECT_EQ(DateTime(gameEpoch.GetTimestamp() - 1).ToGameTime(), -1.0);
    EXPECT_EQ(DateTime(3200, 1, 2).ToGameTime(), 86400.0);
}

TEST(DateTime, RejectsMonthsOutsideTheTableAndSaturatesHugeGameTimes) {
    EXPECT_THROW(DateTime(2000, 0, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2000, 13, 1), std::out_of_range);
    EXPECT_FALSE(Time::IsValidDateTime(2100, 2, 29, 0, 0, 0, 0));
    EXPECT_TRUE(Time::IsValidDateTime(2000, 2, 29, 23, 59, 59, 999999));
    EXPECT_FALSE(Time::IsValidDateTime(2000, 1, 1, 24, 0, 0, 0));
    // Not a crash or undefined behaviour: far past and NaN clamp to the range.
    EXPECT_LT(DateTime::FromGameTime(-1e300).GetTimestamp(), 0);
    // Just the sign is compared, so the exact limits are left open.
    EXPECT_GT(DateTime::FromGameTime(1e300).GetTimestamp(), 0);
    EXPECT_LT(DateTime::FromGameTime(std::nan("")).GetTimestamp(), 0);
}
