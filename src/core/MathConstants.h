#pragma once

#include <numbers>

// π and the full turn 2π in double precision, for angles and orbits.
inline constexpr double PI = std::numbers::pi;
inline constexpr double TWO_PI = 2.0 * std::numbers::pi;
