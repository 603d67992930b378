#pragma once

// Meshes worked out by hand for the collision tests, and the stored form of
// a GeomTree written the way binary model files hold it.
#include "../support/StoredGeomTree.h"
#include "collision/GeomTree.h"
#include "core/Serializer.h"

#include <cmath>
#include <memory>
#include <vector>

namespace test {

struct Mesh {
    std::vector<vector3f> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> flags;

    std::unique_ptr<GeomTree> Tree() const {
        return std::make_unique<GeomTree>(int(vertices.size()), int(flags.size()), vertices, indices, flags);
    }
};

// Box about `centre` with half extents h. Vertex index 4 sx + 2 sy + sz, where
// s is 1 for the corner's negative side on that axis, so every edge runs from
// its +x end when it crosses x. Faces wind outwards, split along the diagonal
// from their first corner to their third; triangles of face f (+x, -x, +y,
// -y, +z, -z) are 2f and 2f + 1, flagged f + 1.
inline Mesh Box(const vector3f& centre, const vector3f& h) {
    Mesh m;
    for (int i = 0; i < 8; i++)
        m.vertices.push_back(centre + vector3f(i & 4 ? -h.x : h.x, i & 2 ? -h.y : h.y, i & 1 ? -h.z : h.z));
    // Corners as signs (+ is 0, - is 1 in each bit), outward order.
    auto at = [](int x, int y, int z) { return uint32_t((x < 0) * 4 + (y < 0) * 2 + (z < 0)); };
    const uint32_t quads[6][4] = {
        {at(1, -1, -1), at(1, 1, -1), at(1, 1, 1), at(1, -1, 1)},
        {at(-1, -1, -1), at(-1, -1, 1), at(-1, 1, 1), at(-1, 1, -1)},
        {at(-1, 1, -1), at(-1, 1, 1), at(1, 1, 1), at(1, 1, -1)},
        {at(-1, -1, -1), at(1, -1, -1), at(1, -1, 1), at(-1, -1, 1)},
        {at(-1, -1, 1), at(1, -1, 1), at(1, 1, 1), at(-1, 1, 1)},
        {at(-1, -1, -1), at(-1, 1, -1), at(1, 1, -1), at(1, -1, -1)},
    };
    for (int f = 0; f < 6; f++) {
        const uint32_t* q = quads[f];
        m.indices.insert(m.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        m.flags.insert(m.flags.end(), {uint32_t(f + 1), uint32_t(f + 1)});
    }
    return m;
}

// Sphere of radius r about the origin: `rings` bands of `segments` quads
// between the poles, quad (i, j) being triangles 2 (i segments + j) and the
// next. The pole rows weld into one vertex each, leaving one triangle of
// each pole quad with two equal vertices.
inline Mesh UvSphere(float r, int rings, int segments) {
    Mesh m;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= rings; i++)
        for (int j = 0; j < segments; j++) {
            const double th = pi * i / rings, ph = 2 * pi * j / segments;
            m.vertices.push_back(vector3f(float(r * std::sin(th) * std::cos(ph)),
                                          float(r * std::sin(th) * std::sin(ph)), float(r * std::cos(th))));
        }
    auto v = [&](int i, int j) { return uint32_t(i * segments + j % segments); };
    for (int i = 0; i < rings; i++)
        for (int j = 0; j < segments; j++) {
            m.indices.insert(m.indices.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1)});
            m.indices.insert(m.indices.end(), {v(i, j), v(i + 1, j + 1), v(i, j + 1)});
            m.flags.insert(m.flags.end(), {0u, 0u});
        }
    return m;
}

using stored::WriteBox;
using stored::WriteGeomTree;

} // namespace test
