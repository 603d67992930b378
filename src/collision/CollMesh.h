#pragma once

#include "collision/GeomTree.h"
#include "core/Aabb.h"
#include "core/RefCounted.h"

#include <memory>
#include <vector>

namespace Serializer {
class Reader;
}

// The collision mesh of one model: the tree of its fixed collision geometry,
// one tree per animated collision part, their box and triangle total. Built
// by the scene graph's collision visitor or read from a binary model file;
// shared by a model template and its instances through RefCountedPtr. Main
// thread only. Owns its trees; geoms made from them must go first.
class CollMesh : public RefCounted {
public:
    CollMesh() = default;

    // Fills a freshly constructed mesh from its stored form. Throws
    // SceneGraph::LoadingError for truncated or inconsistent data and then
    // leaves the mesh as it was.
    void Load(Serializer::Reader& reader);

    // The builder grows the box and sets the rest.
    Aabb& GetAabb() { return m_aabb; }
    const Aabb& GetAabb() const { return m_aabb; }
    double GetRadius() const { return m_aabb.radius; }
    // The fixed geometry's tree; null until built.
    GeomTree* GetGeomTree() const { return m_geomTree.get(); }
    void SetGeomTree(std::unique_ptr<GeomTree> tree) { m_geomTree = std::move(tree); }
    const std::vector<std::unique_ptr<GeomTree>>& GetDynGeomTrees() const { return m_dynGeomTrees; }
    void AddDynGeomTree(std::unique_ptr<GeomTree> tree) { m_dynGeomTrees.push_back(std::move(tree)); }
    int GetNumTriangles() const { return m_totalTris; }
    void SetNumTriangles(int n) { m_totalTris = n; }

    // The fixed tree's arrays, for drawing the collision triangles; only
    // while GetGeomTree is not null.
    const std::vector<vector3f>& GetGeomTreeVertices() const { return m_geomTree->GetVertices(); }
    const std::vector<uint32_t>& GetGeomTreeIndices() const { return m_geomTree->GetIndices(); }
    const std::vector<uint32_t>& GetGeomTreeTriFlags() const { return m_geomTree->GetTriFlags(); }
    int GetGeomTreeNumTris() const { return m_geomTree->GetNumTris(); }

private:
    Aabb m_aabb;
    std::unique_ptr<GeomTree> m_geomTree;
    std::vector<std::unique_ptr<GeomTree>> m_dynGeomTrees;
    int m_totalTris = 0;
};
