#pragma once

#include "collision/BinnedAreaBVHTree.h"
#include "core/Aabb.h"
#include "core/Vector3.h"

#include <cstdint>
#include <vector>

namespace Serializer {
class Reader;
}

// Collision form of one triangle mesh in its own model coordinates: welded
// vertices, triangles with a flag word each, the distinct edges, and a
// bounding-volume tree over the triangles and one over the edges. Immutable
// once built, so any number of geoms may share it; the owner (a CollMesh)
// deletes it after every geom using it is gone.
class GeomTree {
public:
    struct Edge {
        int32_t v1;       // the smaller vertex index
        int32_t v2;       // the larger
        float len;        // distance between the two
        vector3f dir;     // unit vector from v1 to v2
        uint32_t triFlag; // flag of the last triangle, in order, with this edge
    };
    // A ray's nearest hit so far: the triangle, or -1, and its distance.
    struct Hit {
        int32_t triIdx = -1;
        float dist = 0;
    };

    // Welds the vertices and derives the edges. `indices` holds three entries
    // per triangle, `triFlags` one; numVertices is replaced by the welded
    // count. Throws std::out_of_range for an index past the vertex array or
    // arrays shorter than numTris needs.
    GeomTree(int numVertices, int numTris, const std::vector<vector3f>& vertices,
             const std::vector<uint32_t>& indices, const std::vector<uint32_t>& triFlags);
    // Reads the stored form of a binary model file. Throws
    // SceneGraph::LoadingError when the data is truncated or its counts and
    // indices don't agree; nothing is kept then.
    explicit GeomTree(Serializer::Reader& reader);

    GeomTree(const GeomTree&) = delete;
    GeomTree& operator=(const GeomTree&) = delete;

    int GetNumVertices() const { return m_numVertices; }
    int GetNumEdges() const { return m_numEdges; }
    int GetNumTris() const { return m_numTris; }
    // Largest distance of a triangle vertex from the model origin.
    double GetRadius() const { return m_radius; }
    const Aabb& GetAabb() const { return m_aabb; }
    const std::vector<vector3f>& GetVertices() const { return m_vertices; }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }
    const std::vector<uint32_t>& GetTriFlags() const { return m_triFlags; }
    const std::vector<Edge>& GetEdges() const { return m_edges; }
    // Object i of the triangle tree is triangle i; of the edge tree, edge i.
    // A tree over nothing (no triangles, no distinct edge) is empty.
    const BinnedAreaBVHTree& GetTriTree() const { return m_triTree; }
    const BinnedAreaBVHTree& GetEdgeTree() const { return m_edgeTree; }

    // Unit normal (B - A) x (C - A) of a triangle.
    vector3f GetTriNormal(int tri) const;
    // Rays sharing `start` against the triangle whose indices begin at
    // firstIndex; each result takes (firstIndex / 3, t) for a hit strictly
    // between 0 and its current distance. Either winding is hit; a ray
    // through an edge or vertex misses.
    void RayTriIntersect(int numRays, const vector3f& start, const vector3f* dirs, int firstIndex,
                         Hit* results) const;
    // Nearest triangle along the ray: the caller sets `result` to -1 and the
    // farthest distance that counts.
    void TraceRay(const vector3f& start, const vector3f& dir, Hit& result) const;

private:
    void BuildTriTree();

    int m_numVertices = 0;
    int m_numEdges = 0;
    int m_numTris = 0;
    double m_radius = 0;
    Aabb m_aabb;
    BinnedAreaBVHTree m_triTree;
    BinnedAreaBVHTree m_edgeTree;
    std::vector<Edge> m_edges;
    std::vector<vector3f> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_triFlags;
};
