#pragma once

#include <cstddef>
#include <cstdint>

namespace Graphics {

// Jenkins' lookup3 hashword2: hashes 32-bit words into a primary (c) and a
// secondary (b) value, each seeded by its in/out argument.
void HashWord2(const uint32_t* words, size_t count, uint32_t& primary, uint32_t& secondary);

} // namespace Graphics
