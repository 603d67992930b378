#pragma once

#include "core/Vector3.h"
#include "scenegraph/Node.h"

#include <cstdint>
#include <vector>

class Geom;
class GeomTree;

namespace SceneGraph {

// A model's collision triangles in the node's own space, with one surface
// flag for all of them (0 is ordinary hull). Never drawn. A static node is
// shared by a template and all its copies; a dynamic one (a part that moves
// with animation) is copied per instance and keeps the template's part tree,
// which the shared collision mesh owns. Neither pointer is owned.
class CollisionGeometry : public Node {
public:
    CollisionGeometry(Graphics::Renderer* renderer, const std::vector<vector3f>& vertices,
                      const std::vector<uint32_t>& indices, uint32_t triFlag);
    CollisionGeometry(const CollisionGeometry& source, CloneCache* cache);
    ~CollisionGeometry() override;

    // A static node answers itself; a dynamic one follows the group cache rule.
    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "CollisionGeometry"; }
    // The header, the vertices, the indices, the flag and the dynamic byte.
    void Save(NodeDatabase& db) override;
    void Accept(NodeVisitor& visitor) override;

    const std::vector<vector3f>& GetVertices() const { return m_vertices; }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }
    uint32_t GetTriFlag() const { return m_triFlag; }
    bool IsDynamic() const { return m_dynamic; }
    void SetDynamic(bool dynamic) { m_dynamic = dynamic; }
    GeomTree* GetGeomTree() const { return m_geomTree; }
    void SetGeomTree(GeomTree* tree) { m_geomTree = tree; }
    Geom* GetGeom() const { return m_geom; }
    void SetGeom(Geom* geom) { m_geom = geom; }

    // The binary loader. Raises SceneGraph::LoadingError for counts that the
    // bytes left cannot hold, an index count not a multiple of 3 and an index
    // past the vertices.
    static CollisionGeometry* Load(NodeDatabase& db);

private:
    std::vector<vector3f> m_vertices;
    std::vector<uint32_t> m_indices;
    uint32_t m_triFlag;
    bool m_dynamic = false;
    GeomTree* m_geomTree = nullptr;
    Geom* m_geom = nullptr;
};

} // namespace SceneGraph
