#pragma once

#include "core/Aabb.h"

#include <cstddef>
#include <cstdint>

namespace Serializer {
class Reader;
}

// Helpers of the collision meshes' stored form in binary model files.
namespace StoredForm {

// A Box: maximum corner, minimum corner, radius, all float64.
constexpr size_t kBoxBytes = 7 * 8;
// The smallest stored GeomTree: counts, radius, box, edge-box count.
constexpr size_t kMinGeomTreeBytes = 3 * 4 + 8 + kBoxBytes + 4;

// Throws SceneGraph::LoadingError when fewer bytes than asked are left.
void Need(const Serializer::Reader& reader, uint64_t bytes);
Aabb ReadBox(Serializer::Reader& reader);

} // namespace StoredForm
