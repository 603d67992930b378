#pragma once

#include "core/Aabb.h"
#include "graphics/Material.h"
#include "graphics/VertexBuffer.h"
#include "scenegraph/Node.h"

#include <cstdint>
#include <vector>

namespace SceneGraph {

// The visible meshes of a model, drawn one at a time or instanced. Buffers,
// mesh objects and materials are shared with the node's copies. Meshes are
// added only while a model is built: the instance materials, one per mesh,
// are made on the first instanced draw and kept. Main thread only.
class StaticGeometry : public Node {
public:
    struct Mesh {
        RefCountedPtr<Graphics::VertexBuffer> vertexBuffer;
        RefCountedPtr<Graphics::IndexBuffer> indexBuffer; // 32-bit indices
        RefCountedPtr<Graphics::MeshObject> meshObject;
        RefCountedPtr<Graphics::Material> material;
        int32_t vertexAttribs; // Graphics::VertexAttrib bits of the layout
    };

    explicit StaticGeometry(Graphics::Renderer* renderer);
    // A new node sharing the source's meshes; no instance buffer or materials.
    StaticGeometry(const StaticGeometry& source, CloneCache* cache);
    ~StaticGeometry() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "StaticGeometry"; }
    // The header, the box corners and every mesh with its material's name as
    // the database's model knows it, its vertex bytes and its indices.
    void Save(NodeDatabase& db) override;
    void Accept(NodeVisitor& visitor) override;
    void Render(const matrix4x4f& transform, const RenderData* rd) override;
    // One instanced draw per mesh; the matrices carry the whole transform.
    // Each instance material takes its mesh material's current textures and
    // colours first.
    void Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) override;

    // Makes the mesh object over the two buffers and appends the mesh.
    void AddMesh(uint32_t vertexAttribs, RefCountedPtr<Graphics::VertexBuffer> vertexBuffer,
                 RefCountedPtr<Graphics::IndexBuffer> indexBuffer,
                 RefCountedPtr<Graphics::Material> material);
    unsigned GetNumMeshes() const { return unsigned(m_meshes.size()); }
    // Throws std::out_of_range at or past the end.
    Mesh& GetMeshAt(unsigned index) { return m_meshes.at(index); }
    // In the node's own space; its radius stays 0.1 unless a builder grows it.
    Aabb& GetBoundingBox() { return m_boundingBox; }

    // The binary loader. Raises SceneGraph::LoadingError for a vertex layout
    // other than 11 and 43, counts that the bytes left cannot hold, an index
    // past the vertices and a decal number outside 1 to 4.
    static StaticGeometry* Load(NodeDatabase& db);

private:
    // Makes one instance material per mesh, once.
    void MakeInstanceMaterials();

    Aabb m_boundingBox;
    std::vector<Mesh> m_meshes;
    std::vector<RefCountedPtr<Graphics::Material>> m_instanceMaterials;
    RefCountedPtr<Graphics::VertexBuffer> m_instanceBuffer;
};

} // namespace SceneGraph
