// Reading the stored form of a GeomTree. Counts come from a file and are
// checked against the bytes left and against each other before anything is
// allocated for them.
#include "collision/GeomTree.h"
#include "collision/StoredForm.h"
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"

namespace {

// Two corners and a radius, all doubles.
constexpr size_t kEdgeBoxBytes = 7 * 8;
// Two indices, a length, a three-float direction and a flag, four bytes each.
constexpr size_t kEdgeBytes = 28;

} // namespace

GeomTree::GeomTree(Serializer::Reader& reader) {
    StoredForm::Need(reader, 3 * 4 + 8);
    m_numVertices = reader.SInt32();
    m_numEdges = reader.SInt32();
    m_numTris = reader.SInt32();
    m_radius = reader.Double();
    m_aabb = StoredForm::ReadBox(reader);
    StoredForm::Need(reader, 4);
    const uint32_t numEdgeBoxes = reader.Int32();
    // Must come before the casts below, which would turn a negative count into a huge unsigned
    // one.
    if (m_numVertices < 0 || m_numEdges < 0 || m_numTris < 0)
        throw SceneGraph::LoadingError("Collision mesh has a negative count");
    if (numEdgeBoxes != uint32_t(m_numEdges))
        throw SceneGraph::LoadingError("Collision mesh edge boxes don't match its edges");
    // Covers every read and allocation that follows. Three edges, three vertices and one triangle
    // need 3 * 84 + 3 * 12 + 16 = 304 bytes; the 64-bit sums can't overflow for 32-bit counts.
    StoredForm::Need(reader, uint64_t(m_numEdges) * (kEdgeBoxBytes + kEdgeBytes) +
                                 uint64_t(m_numVertices) * 12 + uint64_t(m_numTris) * 16);

    std::vector<BvhBox> edgeBoxes(m_numEdges);
    for (BvhBox& b : edgeBoxes) {
        // Minimum comes first here, unlike in ReadBox.
        b.min = reader.Vector3d();
        b.max = reader.Vector3d();
        // Reads past the stored radius, which the tree has no use for.
        reader.Double();
    }
    m_edgeTree.Build({m_aabb.min, m_aabb.max}, edgeBoxes.data(), uint32_t(m_numEdges));

    m_edges.resize(m_numEdges);
    for (Edge& e : m_edges) {
        e.v1 = reader.SInt32();
        e.v2 = reader.SInt32();
        e.len = reader.Float();
        e.dir = reader.Vector3f();
        e.triFlag = reader.Int32();
        // Edges are stored ahead of the vertices, so the check uses the count, not the still empty
        // array.
        if (e.v1 < 0 || e.v1 >= m_numVertices || e.v2 < 0 || e.v2 >= m_numVertices)
            throw SceneGraph::LoadingError("Collision mesh edge names a missing vertex");
    }
    m_vertices.resize(m_numVertices);
    for (vector3f& v : m_vertices)
        v = reader.Vector3f();
    m_indices.resize(size_t(m_numTris) * 3);
    for (uint32_t& i : m_indices) {
        i = reader.Int32();
        // The unsigned comparison also catches a stored -1, which reads as 4294967295.
        if (i >= uint32_t(m_numVertices))
            throw SceneGraph::LoadingError("Collision mesh triangle names a missing vertex");
    }
    m_triFlags.resize(m_numTris);
    for (uint32_t& f : m_triFlags)
        f = reader.Int32();
    // Follows the index checks because it looks up vertices through m_indices.
    BuildTriTree();
}
