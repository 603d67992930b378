#pragma once

// Finds where a CBOR document can be decoded in pieces: the array whose
// elements take the most bytes, with each element's byte range, so that
// its elements can be decoded on several threads and the rest of the
// document apart. Walks the item heads once, without recursion, skipping
// string contents. Any thread; no shared state.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace CborSplit {

struct LongestArray {
    // Offsets of the array's head and just past its last byte (the break
    // of an indefinite-length array).
    std::size_t head = 0;
    std::size_t end = 0;
    // Arrays and objects that begin before it, in document order.
    std::size_t ordinal = 0;
    // Arrays and objects it lies inside.
    std::size_t depth = 0;
    // Where each element begins, then where the last one ends (before the
    // break).
    std::vector<std::size_t> elements;
};

// The array of the document, or none when the bytes are not one item of
// the forms saves use (integers, floats, booleans, null, strings, arrays,
// objects; an indefinite-length string only in chunks of definite length),
// or when the document holds more values (arrays and objects counted, map
// keys not) or nests deeper than the limits allow. None does not mean the
// document is bad: its serial decode tells.
std::optional<LongestArray> FindLongestArray(std::string_view bytes, std::size_t maxValues,
                                             std::size_t maxNesting);

} // namespace CborSplit
