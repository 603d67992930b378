#pragma once

// Writes a collision tree in its stored form, as binary model files hold
// it: the program only reads this form, tests write it.

#include "collision/GeomTree.h"
#include "core/Aabb.h"
#include "core/Serializer.h"

#include <cmath>

namespace stored {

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

} // namespace stored
