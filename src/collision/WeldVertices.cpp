/*
 * Welds in place through a chained hash table: head holds a bucket's newest kept vertex, link the
 * next older one, and -1 ends the chain. Vertices A, B, A, C become A, B, C with remap 0, 1, 0, 2.
 */
#include "collision/WeldVertices.h"

#include <bit>
#include <cstring>

uint32_t WeldHash(const vector3f& v) {
    static_assert(std::endian::native == std::endian::little);
    const float f[3] = {v.x, v.y, v.z};
    unsigned char bytes[12];
    std::memcpy(bytes, f, sizeof bytes);
    uint32_t h = 5381;
    for (unsigned char b : bytes)
        h = h * 65599u + b;
    return h;
}

uint32_t WeldVertices(std::vector<vector3f>& vertices, std::vector<uint32_t>& remap) {
    const uint32_t n = uint32_t(vertices.size());
    remap.assign(n, 0);
    if (n == 0)
        return 0;
    // A power of two lets the mask pick a bucket: 5 vertices get 8 buckets and mask 7.
    const uint32_t buckets = std::bit_ceil(n);
    std::vector<int32_t> head(buckets, -1), link(n, -1);
    uint32_t kept = 0;
    for (uint32_t j = 0; j < n; j++) {
        const vector3f v = vertices[j];
        const uint32_t bucket = WeldHash(v) & (buckets - 1);
        int32_t match = head[bucket];
        while (match >= 0 &&
               !(vertices[match].x == v.x && vertices[match].y == v.y && vertices[match].z == v.z))
            match = link[match];
        if (match >= 0) {
            remap[j] = uint32_t(match);
            continue;
        }
        remap[j] = kept;
        // kept never exceeds j, so this overwrites no vertex still to be read.
        vertices[kept] = v;
        link[kept] = head[bucket];
        head[bucket] = int32_t(kept);
        kept++;
    }
    vertices.resize(kept);
    return kept;
}
