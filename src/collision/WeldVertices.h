#pragma once

#include "core/Vector3.h"

#include <cstdint>
#include <vector>

// Bucket hash of a vertex for welding: h = 5381, then h = h * 65599 + byte
// (mod 2^32) over the 12 bytes of x, y, z, each float little-endian.
uint32_t WeldHash(const vector3f& v);

// Merges vertices whose coordinates compare equal and whose bytes hash to the
// same bucket of a power-of-two table (so in practice equal bit patterns).
// Kept vertices stay in first-occurrence order; remap[j] is the new index of
// old vertex j. Cuts `vertices` to the kept ones and returns their count.
uint32_t WeldVertices(std::vector<vector3f>& vertices, std::vector<uint32_t>& remap);
