#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace Time {

// The game times the calendar holds: this many seconds either side of
// 3200-01-01 (about 146 000 years). A game keeps its clock within them.
inline constexpr double kGameTimeLimit = double(std::numeric_limits<int64_t>::max() / 1000000 / 2);

// A calendar instant: microseconds since 2001-01-01 00:00:00 in the proleptic
// Gregorian calendar, without time zones. The game clock (seconds since
// 3200-01-01) converts to and from it.
class DateTime {
public:
    DateTime() = default;
    explicit DateTime(int64_t microseconds) : m_timestamp(microseconds) {}
    // Month 1-12 and day 1-31; a month outside 1-12 throws std::out_of_range.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int microsecond = 0);

    // Game times beyond kGameTimeLimit (or NaN) give its ends.
    static DateTime FromGameTime(double seconds);
    double ToGameTime() const;

    void GetDate(int* year, int* month, int* day) const;
    void GetTime(int* hour, int* minute, int* second, int* microsecond) const;
    // The time of day as "HH:MM:SS.uuuuuu".
    std::string ToTimeString() const;

    int64_t GetTimestamp() const { return m_timestamp; }

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;

private:
    int64_t m_timestamp = 0;
};

// Whether the calendar parts name a real date and time of day (month 1-12,
// a day that exists in that month, 0-23, 0-59, 0-59, 0-999999).
bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second, int microsecond);

} // namespace Time
