/*
 * Draws a list of meshes, either once with a single transform or as many instances in one call per
 * mesh. The instanced path keeps a buffer of transforms and a second set of materials, parallel to
 * the mesh list and made at the first instanced draw. Meshes therefore have to be added before
 * that draw. Each instanced draw uploads the transforms, then refreshes each usable instance
 * material from the mesh's current one.
 */
#include "scenegraph/StaticGeometry.h"

#include "graphics/Renderer.h"
#include "scenegraph/NodeVisitor.h"

#include <cstring>

namespace SceneGraph {

namespace {
// The shader attribute location of the per-instance transform.
constexpr uint8_t INSTANCE_TRANSFORM_LOCATION = 6;
} // namespace

StaticGeometry::StaticGeometry(Graphics::Renderer* renderer) : Node(renderer, MASK_OPAQUE) {}

// The mesh list is copied but the buffers and materials it refers to are shared. The instance
// buffer and instance materials are left out, so the copy makes its own when first drawn
// instanced.
StaticGeometry::StaticGeometry(const StaticGeometry& source, CloneCache* cache)
    : Node(source, cache), m_boundingBox(source.m_boundingBox), m_meshes(source.m_meshes) {}

StaticGeometry::~StaticGeometry() = default;

// Makes a new node at each call without consulting the cache, unlike CloneShared.
Node* StaticGeometry::Clone(CloneCache* cache) {
    return new StaticGeometry(*this, cache);
}

void StaticGeometry::Accept(NodeVisitor& visitor) {
    visitor.ApplyStaticGeometry(*this);
}

void StaticGeometry::AddMesh(uint32_t vertexAttribs, RefCountedPtr<Graphics::VertexBuffer> vertexBuffer,
                             RefCountedPtr<Graphics::IndexBuffer> indexBuffer,
                             RefCountedPtr<Graphics::Material> material) {
    // Created before the push below, because the moves there empty the buffer pointers that Get
    // reads here.
    RefCountedPtr<Graphics::MeshObject> mesh(GetRenderer()->CreateMeshObject(
        Graphics::VertexFormatDesc::FromAttribSet(vertexAttribs), vertexBuffer.Get(), indexBuffer.Get()));
    m_meshes.push_back({std::move(vertexBuffer), std::move(indexBuffer), std::move(mesh), std::move(material),
                        int32_t(vertexAttribs)});
}

void StaticGeometry::Render(const matrix4x4f& transform, const RenderData*) {
    Graphics::Renderer* renderer = GetRenderer();
    renderer->SetTransform(transform);
    for (Mesh& mesh : m_meshes)
        renderer->DrawMesh(mesh.meshObject.Get(), mesh.material.Get());
}

void StaticGeometry::MakeInstanceMaterials() {
    Graphics::Renderer* renderer = GetRenderer();
    for (Mesh& mesh : m_meshes) {
        if (!mesh.material || !mesh.meshObject) {
            // An empty entry keeps the index of each instance material equal to that of its mesh;
            // the instanced draw skips it.
            m_instanceMaterials.emplace_back();
            continue;
        }
        Graphics::MaterialDescriptor descriptor = mesh.material->GetDescriptor();
        descriptor.instancing = true;
        const Graphics::RenderStateDesc state = renderer->GetMaterialRenderState(mesh.material.Get());
        Graphics::VertexFormatDesc format = mesh.meshObject->GetFormat();
        // The transform goes in the first free slot after the mesh's own attributes, and the test
        // below keeps the write inside the array.
        const uint32_t next = format.NumAttribs();
        if (next < Graphics::VertexFormatDesc::MAX_ATTRIBS)
            format.attribs[next] = {Graphics::ATTRIB_FORMAT_MAT4, INSTANCE_TRANSFORM_LOCATION, 1, 0};
        // Binding 1 steps through the instance buffer, which Render passes second to DrawMesh2,
        // after the mesh's vertices.
        format.bindings[1] = {uint16_t(sizeof(matrix4x4f)), 1, 1};
        m_instanceMaterials.emplace_back(
            renderer->CloneMaterial(mesh.material.Get(), descriptor, state, format));
    }
}

void StaticGeometry::Render(const std::vector<matrix4x4f>& transforms, const RenderData*) {
    // Returns before a buffer of no elements could be made or mapped.
    if (transforms.empty())
        return;
    Graphics::Renderer* renderer = GetRenderer();
    const uint32_t count = uint32_t(transforms.size());
    // The buffer only grows: after a draw of 10 instances, one of 4 reuses it and one of 12
    // replaces it.
    if (!m_instanceBuffer || m_instanceBuffer->GetCapacity() < count)
        m_instanceBuffer.Reset(renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_DYNAMIC, count,
                                                            uint32_t(sizeof(matrix4x4f))));
    // Without the new matrices the draw would place the instances where the
    // last frame had them: it is skipped.
    uint8_t* data = m_instanceBuffer->Map(Graphics::BUFFER_MAP_WRITE);
    if (!data)
        return;
    std::memcpy(data, transforms.data(), count * sizeof(matrix4x4f));
    m_instanceBuffer->Unmap();

    // Made once and kept, so later draws only copy parameters into them.
    if (m_instanceMaterials.empty())
        MakeInstanceMaterials();
    for (size_t i = 0; i < m_meshes.size() && i < m_instanceMaterials.size(); i++) {
        Mesh& mesh = m_meshes[i];
        // The index buffer is required because the draw takes its index count from it. A present
        // instance material also shows that the mesh had a material when the set was made.
        if (!m_instanceMaterials[i] || !mesh.indexBuffer)
            continue;
        // The model changes its materials' textures and colours (patterns,
        // decals, skins) after the instance materials were made.
        mesh.material->CopyParamsTo(m_instanceMaterials[i].Get());
        renderer->DrawMesh2({mesh.vertexBuffer.Get(), m_instanceBuffer.Get()}, mesh.indexBuffer.Get(),
                            m_instanceMaterials[i].Get(), mesh.indexBuffer->GetIndexCount(), count);
    }
}

} // namespace SceneGraph
