#pragma once

#include "core/Fnv1a.h"

#include <cstdint>
#include <string_view>

namespace Graphics {

// 64-bit FNV-1a hash by which shaders, materials and statistics look up names.
constexpr uint64_t NameHash(std::string_view name) {
    return Fnv1a64(name);
}

} // namespace Graphics
