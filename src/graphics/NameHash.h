#pragma once

#include <cstdint>
#include <string_view>

namespace Graphics {

// 64-bit FNV-1a hash by which shaders, materials and statistics look up names.
constexpr uint64_t NameHash(std::string_view name) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace Graphics
