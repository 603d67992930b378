#pragma once

#include <array>
#include <vector>

// Names beside their marks on a map, kept from covering one another.
namespace NameSpread {

// A name's box in pixels, corners included.
struct Box {
    float x0, y0, x1, y1;
};

// Where a name goes: its first place, its second, or nowhere.
enum class Place { First, Second, None };

// Each name in turn, the one that should show first at the front, takes the
// first of its two places whose box meets no box taken before it; a name
// whose places are both taken is left out (None). Boxes that only touch
// along an edge do not meet.
std::vector<Place> Spread(const std::vector<std::array<Box, 2>>& places);

} // namespace NameSpread
