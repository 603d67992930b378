/*
 * Turns raw numbers into display text. The date functions split a game time through Time::DateTime
 * and print into small stack buffers, distances go through Fixed, and durations are cut to whole
 * seconds before they are split into units. Money is printed plainly first, then gets its decimal
 * mark and digit groups in place. Nothing is kept between calls, but the wording follows the Lang
 * texts.
 */
#include "core/UnitFormats.h"

#include "core/DateTime.h"
#include "core/Lang.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace {

const char* MonthName(int month) {
    // Not static, so the Lang pointers are read on every call; a cached table would keep old ones
    // if they changed.
    const char* const names[12] = {Lang::MONTH_JAN, Lang::MONTH_FEB, Lang::MONTH_MAR, Lang::MONTH_APR,
                                   Lang::MONTH_MAY, Lang::MONTH_JUN, Lang::MONTH_JUL, Lang::MONTH_AUG,
                                   Lang::MONTH_SEP, Lang::MONTH_OCT, Lang::MONTH_NOV, Lang::MONTH_DEC};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string Fixed(double x, int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision < 0 ? 0 : precision) << x;
    return out.str();
}

// Truncation towards zero that stays defined for NaN and huge values.
int64_t TruncateToInt64(double x) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(x))
        return 0;
    // As a double this literal rounds up to 2^63, one more than int64_t holds, so equality must be
    // caught as well.
    if (x >= 9223372036854775807.0)
        return INT64_MAX;
    if (x <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(x);
}

} // namespace

std::string FormatDate(double gameTime) {
    const Time::DateTime t = Time::DateTime::FromGameTime(gameTime);
    int year, month, day, hour, minute, second;
    t.GetDate(&year, &month, &day);
    t.GetTime(&hour, &minute, &second, nullptr);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d %d %s %d", hour, minute, second, day,
                  MonthName(month), year);
    return buffer;
}

std::string FormatDateOnly(double gameTime) {
    int year, month, day;
    Time::DateTime::FromGameTime(gameTime).GetDate(&year, &month, &day);
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d %s %d", day, MonthName(month), year);
    return buffer;
}

std::string FormatDistance(double x, int precision) {
    if (x < 1000)
        return Fixed(x, 0) + " m";
    if (x < 1000000)
        return Fixed(x * 0.001, precision) + " km";
    // Mm end at a hundredth of an AU and AU at a tenth of a light year, so 3e9 m with two decimals
    // prints as 0.02 in AU.
    if (x < 1.49598e9)
        return Fixed(x * 1e-6, precision) + " Mm";
    if (x < 946069948281651.2)
        return Fixed(x / 1.49598e11, precision) + " " + Lang::UNIT_AU;
    return Fixed(x / 9460699482816512.0, precision) + " " + Lang::UNIT_LY;
}

std::string FormatDuration(double x) {
    const int64_t s = TruncateToInt64(x);
    const int64_t d = s / 86400;
    const int64_t weeks = d / 7, days = d % 7;
    // For 90061 s, d is 1, hours are 25 - 24 = 1 and minutes are 1501 - 60 * 25 = 1.
    const int64_t hours = s / 3600 - 24 * d;
    const int64_t minutes = s / 60 - 60 * (s / 3600);
    std::string out;
    auto append = [&](int64_t n, const char* unit) { out += std::to_string(n) + unit; };
    if (weeks)
        append(weeks, Lang::UNIT_WEEKS);
    if (days)
        append(days, Lang::UNIT_DAYS);
    if (hours)
        append(hours, Lang::UNIT_HOURS);
    if (minutes)
        append(minutes, Lang::UNIT_MINUTES);
    // 120 s prints minutes alone, 90 s minutes and seconds, and 0 s a single zero, so the text is
    // never empty.
    if (!weeks && !days && !hours && (s % 60 != 0 || minutes == 0))
        append(s % 60, Lang::UNIT_SECONDS);
    return out;
}

std::string FormatMoney(double x, bool showCents) {
    double v = x * 0.01;
    if (!showCents)
        v = std::round(v); // halves away from zero
    // Printed without a size limit, so huge amounts keep all their digits;
    // infinities and NaN have no decimal point and no digit groups.
    const bool negative = v < 0;
    const double magnitude = std::fabs(v);
    // This call only measures; the buffer gets one more byte for the terminator, which the resize
    // drops again.
    const int length = std::snprintf(nullptr, 0, "%.2f", magnitude);
    std::string digits(size_t(length) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%.2f", magnitude);
    digits.resize(size_t(length));
    std::string text = (negative ? "-$" : "$") + digits;

    size_t p = text.find('.');
    if (p == std::string::npos)
        return text;
    if (showCents)
        text.replace(p, 1, Lang::NUMBER_DECIMAL_POINT);
    else
        text.resize(p);

    const long groupSize = std::strtol(Lang::NUMBER_GROUP_NUM, nullptr, 10);
    const unsigned long groupMin = std::strtoul(Lang::NUMBER_GROUP_MIN, nullptr, 10);
    if (groupSize > 0 && magnitude >= double(groupMin)) {
        std::string separator = Lang::NUMBER_GROUP_SEP;
        if (separator == " ")
            separator = "\xc2\xa0"; // no-break space
        const size_t prefix = negative ? 2 : 1;
        // Works leftwards from the end of the whole part, so an insertion never shifts digits
        // still to be grouped. With groups of 3, "$1234567" has p = 8, then inserts at 5 and at 2
        // to give "$1,234,567".
        while (size_t(groupSize) < p - prefix) {
            p -= size_t(groupSize);
            text.insert(p, separator);
        }
    }
    return text;
}
