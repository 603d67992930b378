#pragma once

#include "core/Color.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Random;

// Pleasant random colours: a hue, then a saturation and a brightness within
// bounds that depend on the hue's family and a luminosity choice. The caller
// supplies the generator, so equal seeds give equal colours; every colour
// takes three draws (two for the grey family with a luminosity other than
// RANDOM).
namespace RandomColor {

enum Luminosity : int32_t {
    RANDOM = 0,
    DARK = 1,
    LIGHT = 2,
    BRIGHT = 3,
};

// One hue family.
struct ColorInfo {
    std::pair<int32_t, int32_t> hueRange;                 // degrees, both ends included; min may be negative
    std::vector<std::pair<int32_t, int32_t>> lowerBounds; // (saturation, minimum brightness), percent
    std::pair<int32_t, int32_t> saturationRange;          // (first pair's, last pair's saturation)
    std::pair<int32_t, int32_t> brightnessRange;          // (last pair's, first pair's brightness)
};

// `count` colours of the family `hueId` (any hue for an id not in the table,
// such as 0) and the luminosity.
std::vector<Color4ub> GetColors(Random& random, int32_t hueId, int32_t luminosity, int32_t count);

// The families by id, made on first use and kept until exit.
const std::map<int32_t, ColorInfo>& GetColorTable();
// The family whose bounds a hue takes (hues 334 to 359 count as negative);
// an empty family when none covers it.
ColorInfo GetColorInfo(int32_t hue);
// HSV (degrees, percent, percent) to opaque RGB.
Color4ub HSVToRGB(int32_t hue, int32_t saturation, int32_t brightness);

} // namespace RandomColor
