#pragma once

// Meshes worked out by hand for the collision tests, and the stored form of
// a GeomTree written the way binary model files hold it.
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

inline void WriteBox(Serializer::Writer& w, const Aabb& b) {
    w.Vector3d(b.max);
    w.Vector3d(b.min);
    w.Double(b.radius);
}

// A tree in its stored form: counts, radius, box, edge boxes (minimum
// first, one unused double), edges, vertices, indices and flags.
inline void WriteGeomTree(Serializer::Writer& w, const GeomTree& t) {
    w.SInt32(t.GetNumVertices());
    w.SInt32(t.GetNumEdges());
    w.SInt32(t.GetNumTris());
    w.Double(t.GetRadius());
    WriteBox(w, t.GetAabb());
    w.Int32(uint32_t(t.GetNumEdges()));
    for (const GeomTree::Edge& e : t.GetEdges()) {
        const vector3d a(t.GetVertices()[e.v1]), b(t.GetVertices()[e.v2]);
        w.Vector3d({std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)});
        w.Vector3d({std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)});
        w.Double(0);
    }
    for (const GeomTree::Edge& e : t.GetEdges()) {
        w.SInt32(e.v1);
        w.SInt32(e.v2);
        w.Float(e.len);
        w.Vector3f(e.dir);
        w.Int32(e.triFlag);
    }
    for (const vector3f& v : t.GetVertices())
        w.Vector3f(v);
    for (uint32_t i : t.GetIndices())
        w.Int32(i);
    for (uint32_t f : t.GetTriFlags())
        w.Int32(f);
}

} // namespace test
