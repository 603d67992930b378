/*
 * Draws a hue, then a saturation, then a brightness, and converts the three to RGB. The order is
 * fixed because the limits of a later draw depend on the earlier results. The table of hue ranges
 * and brightness floors is built once and only read afterwards, and the pick functions keep no
 * state, so the generator passed in decides the result.
 */
#include "scenegraph/RandomColor.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace RandomColor {

namespace {
// Needs at least one pair, with saturation rising and brightness falling from pair to pair: the
// ranges are read off the first and last pair. Saturations must differ between neighbours, as
// PickBrightness divides by their difference.
ColorInfo MakeInfo(int32_t minHue, int32_t maxHue, std::vector<std::pair<int32_t, int32_t>> bounds) {
    ColorInfo info;
    info.hueRange = {minHue, maxHue};
    info.saturationRange = {bounds.front().first, bounds.back().first};
    info.brightnessRange = {bounds.back().second, bounds.front().second};
    // Moved last, since the ranges above still read bounds.
    info.lowerBounds = std::move(bounds);
    return info;
}

// A draw from [lo, hi], both ends included, in unsigned 32-bit arithmetic.
int32_t Draw(Random& random, int32_t lo, int32_t hi) {
    return random.Int32(lo, hi);
}

int32_t PickHue(Random& random, int32_t hueId) {
    const auto& table = GetColorTable();
    const auto it = table.find(hueId);
    // An id that is not in the table draws from the whole circle.
    const auto range = it != table.end() ? it->second.hueRange : std::pair<int32_t, int32_t>(0, 360);
    const int32_t hue = Draw(random, range.first, range.second);
    // A range may start below zero: family 2 runs from -26 to 18, and a draw of -10 becomes hue
    // 350.
    return hue < 0 ? hue + 360 : hue;
}

int32_t PickSaturation(Random& random, int32_t hueId, int32_t hue, int32_t luminosity) {
    if (luminosity == RANDOM)
        return Draw(random, 0, 100);
    if (hueId == 1)
        return 0;
    auto [sMin, sMax] = GetColorInfo(hue).saturationRange;
    switch (luminosity) {
    case DARK:
        // With a range ending at 100, DARK draws from 90 to 100, LIGHT stops at 55 and BRIGHT
        // starts there.
        sMin = sMax - 10;
        break;
    case LIGHT:
        sMax = 55;
        break;
    case BRIGHT:
        sMin = 55;
        break;
    default:
        break;
    }
    return Draw(random, sMin, sMax);
}

int32_t PickBrightness(Random& random, int32_t hue, int32_t saturation, int32_t luminosity) {
    const ColorInfo info = GetColorInfo(hue);
    // Stays 0 when no pair of neighbouring bounds encloses the saturation, for example one below
    // the first pair.
    int32_t bMin = 0;
    const auto& bounds = info.lowerBounds;
    for (size_t i = 0; i + 1 < bounds.size(); i++) {
        const auto [s1, v1] = bounds[i];
        const auto [s2, v2] = bounds[i + 1];
        if (saturation >= s1 && saturation <= s2) {
            // Interpolates the floor between two bounds. At hue 350 and saturation 75 the pairs
            // (70, 70) and (80, 60) give a slope of -1 and a floor of 65. DARK then draws from 65
            // to 85 and LIGHT from 82 to 100.
            bMin = v1 + ((v2 - v1) / (s2 - s1)) * (saturation - s1);
            break;
        }
    }
    int32_t bMax = 100;
    switch (luminosity) {
    case RANDOM:
        bMin = 0;
        break;
    case DARK:
        bMax = bMin + 20;
        break;
    case LIGHT:
        bMin = (bMin + 100) / 2;
        break;
    default:
        break;
    }
    return Draw(random, bMin, bMax);
}
} // namespace

const std::map<int32_t, ColorInfo>& GetColorTable() {
    static const std::map<int32_t, ColorInfo> table = {
        {1, MakeInfo(0, 360, {{0, 0}, {100, 0}})},
        {2,
         MakeInfo(
             -26, 18,
             {{20, 100}, {30, 92}, {40, 89}, {50, 85}, {60, 78}, {70, 70}, {80, 60}, {90, 55}, {100, 50}})},
        {3, MakeInfo(19, 46, {{20, 100}, {30, 93}, {40, 88}, {50, 86}, {60, 85}, {70, 70}, {100, 70}})},
        {4, MakeInfo(47, 62,
                     {{25, 100}, {40, 94}, {50, 89}, {60, 86}, {70, 84}, {80, 82}, {90, 80}, {100, 75}})},
        {5, MakeInfo(63, 178,
                     {{30, 100}, {40, 90}, {50, 85}, {60, 81}, {70, 74}, {80, 64}, {90, 50}, {100, 40}})},
        {6,
         MakeInfo(
             179, 257,
             {{20, 100}, {30, 86}, {40, 80}, {50, 74}, {60, 60}, {70, 52}, {80, 44}, {90, 39}, {100, 35}})},
        {7,
         MakeInfo(
             258, 282,
             {{20, 100}, {30, 87}, {40, 79}, {50, 70}, {60, 65}, {70, 59}, {80, 52}, {90, 45}, {100, 42}})},
        {8, MakeInfo(283, 334, {{20, 100}, {30, 90}, {40, 86}, {60, 84}, {80, 80}, {90, 75}, {100, 73}})},
    };
    return table;
}

ColorInfo GetColorInfo(int32_t hue) {
    // Folds 334 to 360 onto -26 to 0, the negative form in which the table holds hues just below a
    // full turn; 350 is looked up as -10.
    if (hue >= 334 && hue <= 360)
        hue -= 360;
    for (const auto& [id, info] : GetColorTable())
        if (hue >= info.hueRange.first && hue <= info.hueRange.second)
            return info;
    return ColorInfo{};
}

Color4ub HSVToRGB(int32_t hue, int32_t saturation, int32_t brightness) {
    // Moving 360 to 359 keeps h6 below 6, so the sector index stays within 0 to 5.
    const double h = hue == 0 ? 1.0 : hue == 360 ? 359.0 : double(hue);
    const double h6 = h / 360.0 * 6.0;
    const double i = std::floor(h6);
    const double f = h6 - i;
    const double s = saturation / 100.0, v = brightness / 100.0;
    // The falling and rising edges of the sector. Hue 90 at full saturation and brightness gives
    // h6 = 1.5, sector 1 and q = 0.5, hence (127, 255, 0) after rounding down.
    const double p = v * (1.0 - s), q = v * (1.0 - f * s), t = v * (1.0 - (1.0 - f) * s);
    double r, g, b;
    switch (int(i)) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    const auto channel = [](double x) { return uint8_t(std::clamp(std::floor(x * 255.0), 0.0, 255.0)); };
    return Color4ub(channel(r), channel(g), channel(b), 255);
}

std::vector<Color4ub> GetColors(Random& random, int32_t hueId, int32_t luminosity, int32_t count) {
    // A negative count is taken as 0 and gives an empty list.
    std::vector<Color4ub> colors(size_t(std::max(count, 0)), Color4ub(0, 0, 0, 255));
    for (Color4ub& color : colors) {
        const int32_t hue = PickHue(random, hueId);
        const int32_t saturation = PickSaturation(random, hueId, hue, luminosity);
        const int32_t brightness = PickBrightness(random, hue, saturation, luminosity);
        color = HSVToRGB(hue, saturation, brightness);
    }
    return colors;
}

} // namespace RandomColor
