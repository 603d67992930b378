#pragma once

#include <vector>

// Names beside their marks on a map, kept from covering one another.
namespace NameSpread {

// A name's box in pixels, corners included.
struct Box {
    float x0, y0, x1, y1;
};

// Each name in turn, the one that should show first at the front, shows
// (true) when its box meets no box of a name shown before it. Boxes that
// only touch along an edge do not meet.
std::vector<bool> Spread(const std::vector<Box>& boxes);

} // namespace NameSpread
