/*
 * Keeps collision triangles as a scene node and moves them to and from the binary model format.
 * Saving and loading must agree on the order and width of the fields. Loading checks each count
 * against the bytes left before it allocates, and each index against the vertices. The tree and
 * geom pointers are not stored, so a loaded node starts without them.
 */
#include "scenegraph/CollisionGeometry.h"

#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

#include <memory>

namespace SceneGraph {

namespace {
// The 64-bit parameters keep the product of a 32-bit count and a small size from wrapping. A count
// of 3 at 12 bytes needs 36, so 30 bytes left are refused.
void CheckFits(const Serializer::Reader& reader, uint64_t count, uint64_t size) {
    if (count * size > reader.Remaining())
        throw LoadingError("Collision data runs past the end of the file");
}
} // namespace

CollisionGeometry::CollisionGeometry(Graphics::Renderer* renderer, const std::vector<vector3f>& vertices,
                                     const std::vector<uint32_t>& indices, uint32_t triFlag)
    : Node(renderer, MASK_OPAQUE), m_vertices(vertices), m_indices(indices), m_triFlag(triFlag) {}

// The tree and geom pointers are copied as they are, so the copy refers to the same objects as its
// source.
CollisionGeometry::CollisionGeometry(const CollisionGeometry& source, CloneCache* cache)
    : Node(source, cache), m_vertices(source.m_vertices), m_indices(source.m_indices),
      m_triFlag(source.m_triFlag), m_dynamic(source.m_dynamic), m_geomTree(source.m_geomTree),
      m_geom(source.m_geom) {}

CollisionGeometry::~CollisionGeometry() = default;

Node* CollisionGeometry::Clone(CloneCache* cache) {
    // Callers may get this very node back, so a change made through the result shows in every
    // model sharing it.
    if (!m_dynamic)
        return this;
    return CloneShared(*this, cache);
}

void CollisionGeometry::Accept(NodeVisitor& visitor) {
    visitor.ApplyCollisionGeometry(*this);
}

void CollisionGeometry::Save(NodeDatabase& db) {
    Node::Save(db);
    Serializer::Writer& writer = *db.writer;
    writer.Int32(uint32_t(m_vertices.size()));
    for (const vector3f& v : m_vertices)
        writer.Vector3f(v);
    writer.Int32(uint32_t(m_indices.size()));
    for (uint32_t index : m_indices)
        writer.Int32(index);
    writer.Int32(m_triFlag);
    writer.Bool(m_dynamic);
}

CollisionGeometry* CollisionGeometry::Load(NodeDatabase& db) {
    Serializer::Reader& reader = *db.reader;
    const uint32_t vertexCount = reader.Int32();
    // Three 4-byte floats for each vertex.
    CheckFits(reader, vertexCount, 12);
    std::vector<vector3f> vertices(vertexCount);
    for (vector3f& v : vertices)
        v = reader.Vector3f();
    const uint32_t indexCount = reader.Int32();
    CheckFits(reader, indexCount, 4);
    // A partial triangle would shift the flags of every later one.
    if (indexCount % 3 != 0)
        throw LoadingError("Collision index count is not a multiple of 3");
    std::vector<uint32_t> indices(indexCount);
    for (uint32_t& index : indices) {
        index = reader.Int32();
        // With 4 vertices the indices 0 to 3 pass; with none, every index is refused.
        if (index >= vertexCount)
            throw LoadingError("Collision index past the vertices");
    }
    const uint32_t triFlag = reader.Int32();
    const bool dynamic = reader.Bool();
    // The caller takes over the raw pointer that is released at the end.
    auto node = std::make_unique<CollisionGeometry>(db.loader->GetRenderer(), vertices, indices, triFlag);
    node->SetDynamic(dynamic);
    return node.release();
}

} // namespace SceneGraph
