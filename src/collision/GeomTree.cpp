/*
 * Turns raw triangle arrays into a collision mesh and casts rays at its triangles. The constructor
 * welds first, since triangles are found to share an edge by comparing vertex indices, then
 * collects edges and bounds in one pass over the triangles and builds both trees last. Ray queries
 * walk the triangle tree and hand each candidate to RayTriIntersect, which narrows the caller's
 * Hit as nearer triangles turn up.
 */
#include "collision/GeomTree.h"

#include "collision/WeldVertices.h"

#include <algorithm>
#include <stdexcept>

namespace {

BvhBox PointsBox(std::initializer_list<vector3f> points) {
    BvhBox b;
    for (const vector3f& p : points)
        b.Grow({vector3d(p), vector3d(p)});
    return b;
}

// An edge as a triangle names it, before duplicates are merged.
struct EdgeRef {
    int32_t v1, v2;
    uint32_t flag;
};

} // namespace

GeomTree::GeomTree(int numVertices, int numTris, const std::vector<vector3f>& vertices,
                   const std::vector<uint32_t>& indices, const std::vector<uint32_t>& triFlags)
    : m_numVertices(numVertices), m_numTris(std::max(numTris, 0)), m_vertices(vertices),
      m_indices(indices.begin(), indices.begin() + std::min(indices.size(), size_t(m_numTris) * 3)),
      m_triFlags(triFlags.begin(), triFlags.begin() + std::min(triFlags.size(), size_t(m_numTris))) {
    // The member list has already cut surplus entries, so a mismatch means too few: two triangles
    // with five indices keep five, not six, and throw.
    if (m_indices.size() != size_t(m_numTris) * 3 || m_triFlags.size() != size_t(m_numTris))
        throw std::out_of_range("GeomTree: fewer indices or flags than triangles");
    // Only vertices named by a triangle grow this box; without triangles it stays inverted.
    m_aabb.min = vector3d(FLT_MAX);
    m_aabb.max = vector3d(-FLT_MAX);
    m_aabb.radius = 0.1;

    std::vector<uint32_t> remap;
    m_numVertices = int(WeldVertices(m_vertices, remap));
    for (uint32_t& i : m_indices)
        i = remap.at(i);

    std::vector<EdgeRef> refs;
    refs.reserve(m_indices.size());
    double maxLenSqr = 0;
    for (int t = 0; t < m_numTris; t++) {
        const int32_t v[3] = {int32_t(m_indices[3 * t]), int32_t(m_indices[3 * t + 1]),
                              int32_t(m_indices[3 * t + 2])};
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& p : pairs)
            if (v[p[0]] != v[p[1]])
                refs.push_back({std::min(v[p[0]], v[p[1]]), std::max(v[p[0]], v[p[1]]), m_triFlags[t]});
        for (int32_t i : v) {
            const vector3d p(m_vertices[i]);
            m_aabb.Update(p);
            maxLenSqr = std::max(maxLenSqr, p.LengthSqr());
        }
    }
    m_radius = std::sqrt(maxLenSqr);

    // The stable sort keeps triangle order within an edge, so the last entry
    // of a run carries the flag of the last triangle that has the edge.
    std::stable_sort(refs.begin(), refs.end(), [](const EdgeRef& a, const EdgeRef& b) {
        return a.v1 != b.v1 ? a.v1 < b.v1 : a.v2 < b.v2;
    });
    std::vector<BvhBox> edgeBoxes;
    for (size_t i = 0; i < refs.size(); i++) {
        if (i + 1 < refs.size() && refs[i + 1].v1 == refs[i].v1 && refs[i + 1].v2 == refs[i].v2)
            continue;
        const vector3f a = m_vertices[refs[i].v1], b = m_vertices[refs[i].v2];
        const float len = (b - a).Length();
        // Edge and box are appended together, so an object number in the edge tree is also an
        // index into m_edges.
        m_edges.push_back({refs[i].v1, refs[i].v2, len, (b - a) * (1.0f / len), refs[i].flag});
        edgeBoxes.push_back(PointsBox({a, b}));
    }
    m_numEdges = int(m_edges.size());
    m_edgeTree.Build({m_aabb.min, m_aabb.max}, edgeBoxes.data(), uint32_t(edgeBoxes.size()));
    BuildTriTree();
}

// Needs m_aabb, the vertices and checked indices in place, so the constructors call it last. Box t
// belongs to triangle t, which is why ray callers multiply the tree's object number by 3.
void GeomTree::BuildTriTree() {
    std::vector<BvhBox> boxes(m_numTris);
    for (int t = 0; t < m_numTris; t++)
        boxes[t] = PointsBox({m_vertices[m_indices[3 * t]], m_vertices[m_indices[3 * t + 1]],
                              m_vertices[m_indices[3 * t + 2]]});
    m_triTree.Build({m_aabb.min, m_aabb.max}, boxes.data(), uint32_t(m_numTris));
}

vector3f GeomTree::GetTriNormal(int tri) const {
    const vector3f a = m_vertices[m_indices[3 * tri]];
    const vector3f b = m_vertices[m_indices[3 * tri + 1]];
    const vector3f c = m_vertices[m_indices[3 * tri + 2]];
    // The winding sets the sign: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping two corners
    // flips it.
    const vector3f n = (b - a).Cross(c - a);
    return n / n.Length();
}

void GeomTree::RayTriIntersect(int numRays, const vector3f& start, const vector3f* dirs, int firstIndex,
                               Hit* results) const {
    const vector3f A = m_vertices[m_indices[firstIndex]];
    const vector3f B = m_vertices[m_indices[firstIndex + 1]];
    const vector3f C = m_vertices[m_indices[firstIndex + 2]];
    const vector3f a = A - start, b = B - start, c = C - start;
    const vector3f cb = c.Cross(b), ba = b.Cross(a), ac = a.Cross(c);
    const vector3f n = (B - A).Cross(C - A);
    const float na = n.Dot(a);
    for (int i = 0; i < numRays; i++) {
        const vector3f& d = dirs[i];
        // Each value tells on which side of the plane through start and one triangle side the ray
        // runs; equal signs mean its line passes inside. From (0.25, 0.25, 1) along (0, 0, -1),
        // the triangle (0,0,0), (1,0,0), (0,1,0) gives 0.5, 0.25 and 0.25, then t = -1 / -1 = 1.
        // The three sum to -n.Dot(d), so equal signs also keep the divisor below from being zero,
        // rounding aside.
        const float v0 = d.Dot(cb), v1 = d.Dot(ba), v2 = d.Dot(ac);
        const bool through = (v0 > 0 && v1 > 0 && v2 > 0) || (v0 < 0 && v1 < 0 && v2 < 0);
        if (!through)
            continue;
        const float t = na / n.Dot(d);
        // The sign test also passes lines that meet the triangle behind start; t > 0 drops those.
        if (t > 0 && t < results[i].dist)
            results[i] = {firstIndex / 3, t};
    }
}

void GeomTree::TraceRay(const vector3f& start, const vector3f& dir, Hit& result) const {
    const vector3d s(start), d(dir);
    // The tree walk gets FLT_MAX as its reach whatever result.dist holds; the caller's limit is
    // applied in the triangle test. Distances count in lengths of dir.
    m_triTree.VisitRay(s, {1.0 / d.x, 1.0 / d.y, 1.0 / d.z}, FLT_MAX, 0,
                       [&](uint32_t tri) { RayTriIntersect(1, start, &dir, int(tri) * 3, &result); });
}
