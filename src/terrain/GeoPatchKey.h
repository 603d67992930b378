#pragma once

#include <cstdint>

// The address of a terrain patch: the cube face in bits 61..63 and, for each
// quadtree level L from 1 to the patch's depth, the index (0..3) of the child
// taken at that level in bits 2L and 2L+1. A finished job's result finds its
// patch again, or finds that it is gone, by this key.
struct GeoPatchKey {
    uint64_t value = 0;

    static constexpr GeoPatchKey Root(int face) { return {uint64_t(face) << 61}; }

    constexpr int Face() const { return int(value >> 61); }
    constexpr int ChildIndexAt(int level) const { return int((value >> (2 * level)) & 3); }
    constexpr GeoPatchKey WithChild(int level, int index) const {
        return {value | (uint64_t(index) << (2 * level))};
    }
    constexpr bool operator==(const GeoPatchKey& other) const { return value == other.value; }
};
