#pragma once

#include <string>

// Human-readable forms of game dates, distances, durations and money. Unit
// words, month names and number punctuation come from the core language
// texts (Lang::UNIT_AU, Lang::MONTH_JAN, Lang::NUMBER_DECIMAL_POINT, ...).

// "hh:mm:ss day month year" of a game time (seconds since 3200-01-01),
// cut to 31 bytes.
std::string FormatDate(double gameTime);
// "day month year", cut to 15 bytes.
std::string FormatDateOnly(double gameTime);
// Metres below 1000, else km, Mm, AU or light years with the given decimals.
std::string FormatDistance(double metres, int precision);
// Weeks, days, hours and minutes that are not 0; seconds only for durations
// under an hour (and always for a zero duration).
std::string FormatDuration(double seconds);
// "$1,234,567.89" from hundredths; without cents rounded to whole units.
std::string FormatMoney(double hundredths, bool showCents);
