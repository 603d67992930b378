/*
 * Converts between calendar parts, a microsecond count from 2001-01-01 and the game clock's
 * seconds from 3200-01-01. The constructor counts days up from the parts, and GetDate undoes it by
 * taking off whole 400-, 100-, 4- and 1-year spans. Counting from 2001 puts the leap day at the
 * end of its 4-year span, which keeps the arithmetic plain. Floor division, not C++'s truncation,
 * keeps instants before 2001 right. The constructor checks only the month, so doubtful parts need
 * IsValidDateTime first.
 */
#include "core/DateTime.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace Time {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
constexpr int64_t kDaysPer400Years = 146097;
constexpr int64_t kDaysPer100Years = 36524;
constexpr int64_t kDaysPer4Years = 1461;

constexpr unsigned char kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Division rounding toward minus infinity.
int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ truncates toward zero: -1 / 4 gives 0 with remainder -1, so the quotient is lowered to
    // -1.
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

} // namespace

bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    if (month < 1 || month > 12)
        return false;
    // The month must be checked before this line because it indexes the table.
    if (day < 1 || day > kMonthDays[IsLeapYear(year)][month - 1])
        return false;
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           microsecond >= 0 && microsecond < kMicrosPerSecond;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    if (month < 1 || month > 12)
        throw std::out_of_range(fmt::format("month {} is outside 1 to 12", month));
    const int64_t y = int64_t(year) - 2001;
    // For 2005, y is 4 and days is 1460 + 1 = 1461; for 2000, y is -1 and days is -365 - 1 + 1 - 1
    // = -366.
    int64_t days = 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
    const unsigned char* lengths = kMonthDays[IsLeapYear(year)];
    for (int m = 0; m < month - 1; ++m)
        days += lengths[m];
    // Parts beyond their range carry over: January 32 becomes February 1.
    const int64_t seconds = (days + day - 1) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    m_timestamp = seconds * kMicrosPerSecond + microsecond;
}

DateTime DateTime::FromGameTime(double seconds) {
    static const int64_t epoch = DateTime(3200, 1, 1).m_timestamp;
    // Game times beyond what the count can hold (or NaN) saturate rather than
    // overflow.
    double whole = std::trunc(seconds);
    // Written as a negation so that NaN, which fails the comparison, also takes the lower limit.
    if (!(whole > -kGameTimeLimit))
        whole = -kGameTimeLimit;
    else if (whole > kGameTimeLimit)
        whole = kGameTimeLimit;
    return DateTime(epoch + int64_t(whole) * kMicrosPerSecond);
}

double DateTime::ToGameTime() const {
    static const int64_t epoch = DateTime(3200, 1, 1).m_timestamp;
    // One microsecond before the epoch gives -1, not 0.
    return double(FloorDiv(m_timestamp - epoch, kMicrosPerSecond));
}

void DateTime::GetDate(int* year, int* month, int* day) const {
    if (!year && !month && !day)
        return;
    int64_t days = FloorDiv(m_timestamp, kMicrosPerDay);
    const int64_t cycles = FloorDiv(days, kDaysPer400Years);
    days -= cycles * kDaysPer400Years;
    const int64_t centuries = days / kDaysPer100Years;
    days -= centuries * kDaysPer100Years;
    const int64_t quads = days / kDaysPer4Years;
    days -= quads * kDaysPer4Years;
    const int64_t years = days / 365;
    days -= years * 365;
    int64_t y = 2001 + 400 * cycles + 100 * centuries + 4 * quads + years;
    // The last day of a 400-year or a 4-year cycle belongs to the year before.
    if (centuries == 4 || years == 4) {
        // 2004-12-31 is day 1460: 1460 / 365 gives years 4 and days 0, hence 2005, which is put
        // back to 2004 with days 365.
        y -= 1;
        days += 365;
    }
    const unsigned char* lengths = kMonthDays[IsLeapYear(y)];
    int m = 0;
    while (m < 11 && days >= lengths[m])
        days -= lengths[m++];
    if (year)
        *year = int(y);
    if (month)
        *month = m + 1;
    if (day)
        *day = int(days) + 1;
}

void DateTime::GetTime(int* hour, int* minute, int* second, int* microsecond) const {
    // A timestamp of -1 becomes 86399999999, which reads as 23:59:59.999999.
    const int64_t t = FloorMod(m_timestamp, kMicrosPerDay);
    const int64_t s = t / kMicrosPerSecond;
    if (hour)
        *hour = int(s / 3600);
    if (minute)
        *minute = int(s / 60 - 60 * (s / 3600));
    if (second)
        *second = int(s % 60);
    if (microsecond)
        *microsecond = int(t % kMicrosPerSecond);
}

std::string DateTime::ToTimeString() const {
    int h, m, s, us;
    GetTime(&h, &m, &s, &us);
    return fmt::format("{:02d}:{:02d}:{:02d}.{:06d}", h, m, s, us);
}

} // namespace Time
