// The binary record of StaticGeometry: written by Save, read by Load.
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"
#include "graphics/Renderer.h"
#include "scenegraph/Model.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/StaticGeometry.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace SceneGraph {

namespace {
// Load accepts these two layouts. The tangent bit is their one difference: 43 is 11 plus 32. The
// vertex stride is worked out from these bits, as the record doesn't hold it.
constexpr uint32_t ATTRIBS_TANGENT =
    Graphics::POSITION | Graphics::NORMAL | Graphics::UV0 | Graphics::TANGENT;
constexpr uint32_t ATTRIBS_PLAIN = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0;
const std::string decalPrefix = "decal_";

// The decimal number of the leading digits after "decal_"; 0 without digits.
// Past four digits no valid number is possible and the count stops growing.
unsigned DecalNumber(const std::string& name) {
    unsigned number = 0;
    // The cast keeps std::isdigit defined for chars with a negative value. A suffix ends the
    // number, so "decal_3b" gives 3; "decal_123456" stops at 12345, which the caller refuses.
    for (size_t i = decalPrefix.size(); i < name.size() && std::isdigit(uint8_t(name[i])); i++)
        if (number < 10000)
            number = number * 10 + unsigned(name[i] - '0');
    return number;
}

// Picks a material by the name in the record. A name starting with "decal_" takes one of the
// model's four decal slots and ignores the format; other names are looked up among the model's
// definitions. "decal_2" gives slot 2, while a bare "decal_" counts as 0 and raises.
RefCountedPtr<Graphics::Material> MaterialFor(NodeDatabase& db, const std::string& name,
                                              const Graphics::VertexFormatDesc& format) {
    if (name.size() >= decalPrefix.size() && name.compare(0, decalPrefix.size(), decalPrefix) == 0) {
        const unsigned number = DecalNumber(name);
        if (number < 1 || number > 4)
            throw LoadingError("Invalid decal number");
        return db.loader->GetDecalMaterial(number);
    }
    return db.loader->GetMaterialForMesh(name, format);
}

// Bytes of `count` items of `size` bytes, refused unless that many are left.
std::string_view TakeItems(Serializer::Reader& reader, uint64_t count, uint64_t size) {
    // Both factors come from 32-bit values, so the 64-bit product can't wrap round to a small
    // number and pass. Callers take the bytes before they make a buffer, so an absurd count fails
    // before anything is allocated for it. A count of zero gives an empty view.
    if (count * size > reader.Remaining())
        throw LoadingError("Mesh data runs past the end of the file");
    return reader.Blob(size_t(count * size));
}

// Copies bytes into a buffer mapped for writing; a buffer that cannot be
// mapped stays unfilled.
template <typename Buffer>
void Fill(Buffer* buffer, std::string_view bytes) {
    // An empty view may hold a null pointer, which must not reach memcpy.
    if (bytes.empty())
        return;
    if (void* data = buffer->Map(Graphics::BUFFER_MAP_WRITE)) {
        std::memcpy(data, bytes.data(), bytes.size());
        buffer->Unmap();
    }
}
} // namespace

void StaticGeometry::Save(NodeDatabase& db) {
    // The header goes first. Load doesn't read it, so it has to be consumed before Load is called.
    Node::Save(db);
    Serializer::Writer& writer = *db.writer;
    writer.Vector3d(m_boundingBox.min);
    writer.Vector3d(m_boundingBox.max);
    writer.Int32(uint32_t(m_meshes.size()));
    for (Mesh& mesh : m_meshes) {
        // Without a model the name is "unknown". When loaded, a name that matches no definition
        // gets the model's first one, with a warning.
        writer.String(db.model ? db.model->GetNameForMaterial(mesh.material.Get()) : "unknown");
        writer.Int32(uint32_t(mesh.vertexAttribs));
        Graphics::VertexBuffer* vertices = mesh.vertexBuffer.Get();
        const uint32_t vertexCount = vertices->GetSize();
        const size_t vertexBytes = size_t(vertexCount) * vertices->GetStride();
        const uint8_t* vertexData = vertexBytes ? vertices->Map(Graphics::BUFFER_MAP_READ) : nullptr;
        // The count is written after the mapping is tried, so that it agrees with the bytes that
        // follow. An empty or unmappable buffer is stored as 0 with no bytes, which keeps the
        // reader in step.
        writer.Int32(vertexData ? vertexCount : 0);
        if (vertexData) {
            writer.Blob(vertexData, vertexBytes);
            vertices->Unmap();
        }
        Graphics::IndexBuffer* indices = mesh.indexBuffer.Get();
        const uint32_t indexCount = indices->GetIndexCount();
        const uint32_t* indexData = indexCount ? indices->Map(Graphics::BUFFER_MAP_READ) : nullptr;
        writer.Int32(indexData ? indexCount : 0);
        if (indexData) {
            writer.Blob(indexData, size_t(indexCount) * 4);
            indices->Unmap();
        }
    }
}

// Reads the fields in the order Save writes them after the header. Each mesh is checked in full
// before its buffers are made, and an error drops the node with the meshes added so far.
StaticGeometry* StaticGeometry::Load(NodeDatabase& db) {
    Serializer::Reader& reader = *db.reader;
    Graphics::Renderer* renderer = db.loader->GetRenderer();
    // Freed if reading fails; no reference is taken, as on every loaded node.
    std::unique_ptr<StaticGeometry> node(new StaticGeometry(renderer));
    Aabb& box = node->m_boundingBox;
    box.min = reader.Vector3d();
    box.max = reader.Vector3d();

    const uint32_t meshCount = reader.Int32();
    for (uint32_t m = 0; m < meshCount; m++) {
        const std::string materialName = reader.String();
        const uint32_t attribs = reader.Int32();
        if (attribs != ATTRIBS_TANGENT && attribs != ATTRIBS_PLAIN)
            throw LoadingError("Unsupported vertex format");
        const Graphics::VertexFormatDesc format = Graphics::VertexFormatDesc::FromAttribSet(attribs);
        RefCountedPtr<Graphics::Material> material = MaterialFor(db, materialName, format);

        // Save writes the vertices at their buffer's own stride. That must equal the stride the
        // layout gives here, or the index count would be read from the wrong place.
        const uint32_t stride = format.bindings[0].stride;
        const uint32_t vertexCount = reader.Int32();
        const std::string_view vertexBytes = TakeItems(reader, vertexCount, stride);
        const uint32_t indexCount = reader.Int32();
        const std::string_view indexBytes = TakeItems(reader, indexCount, 4);
        for (size_t i = 0; i < indexCount; i++) {
            uint32_t index;
            // The blob follows strings of varying length and may not be aligned for a uint32_t, so
            // each index is copied out. With 4 vertices, 3 is the highest index that passes.
            std::memcpy(&index, indexBytes.data() + i * 4, 4);
            if (index >= vertexCount)
                throw LoadingError("Mesh index past the vertices");
        }

        RefCountedPtr<Graphics::VertexBuffer> vertexBuffer(
            renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, vertexCount, stride));
        Fill(vertexBuffer.Get(), vertexBytes);
        RefCountedPtr<Graphics::IndexBuffer> indexBuffer(
            renderer->CreateIndexBuffer(indexCount, Graphics::BUFFER_USAGE_STATIC, true));
        Fill(indexBuffer.Get(), indexBytes);
        node->AddMesh(attribs, std::move(vertexBuffer), std::move(indexBuffer), std::move(material));
    }
    return node.release();
}

} // namespace SceneGraph
