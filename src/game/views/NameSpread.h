#pragma once

#include <vector>

// Names beside their marks on a map, kept from covering the marks and one
// another.
namespace NameSpread {

// A name's box in pixels, corners included.
struct Box {
    float x0, y0, x1, y1;
};

// Each name in turn, the one that should show first at the front, takes the
// first of its places (boxes, in order of preference) that meets no mark
// and no box of a name placed before it: its index there, or -1 where none
// is free (the name does not show). Boxes that only touch along an edge do
// not meet.
std::vector<int> Spread(const std::vector<std::vector<Box>>& places, const std::vector<Box>& marks);

} // namespace NameSpread
