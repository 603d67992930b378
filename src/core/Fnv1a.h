#pragma once

#include <cstdint>
#include <string_view>

// FNV-1a hashes of a byte string: start from the offset basis, then for each
// byte xor it in and multiply by the prime. Any thread, usable in constant
// expressions.

constexpr uint32_t Fnv1a32(std::string_view text) {
    uint32_t hash = 0x811c9dc5u;
    for (char c : text)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

constexpr uint64_t Fnv1a64(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : text)
        hash = (hash ^ uint8_t(c)) * 0x100000001b3ull;
    return hash;
}
