#pragma once

#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "scenegraph/NodeVisitor.h"

#include <cstdint>
#include <vector>

class CollMesh;

namespace SceneGraph {

// Builds a model's collision mesh in one walk of its tree: the static
// collision triangles flattened into model space form the main tree, each
// dynamic part gets a tree of its own in its own space, and the visible
// geometry widens the box. Without any static part of flag 0 the box itself
// becomes the hull. Used once: run over one tree, then asked once.
class CollisionVisitor : public NodeVisitor {
public:
    CollisionVisitor();
    ~CollisionVisitor() override;

    void ApplyStaticGeometry(StaticGeometry& geometry) override;
    void ApplyMatrixTransform(MatrixTransform& transform) override;
    void ApplyCollisionGeometry(CollisionGeometry& geometry) override;

    RefCountedPtr<CollMesh> CreateCollisionMesh();
    float GetBoundingRadius() const { return m_boundingRadius; }

private:
    void ApplyStatic(const CollisionGeometry& geometry);
    void ApplyDynamic(CollisionGeometry& geometry);
    // The box's twelve triangles, all of flag 0.
    void AddBox();

    RefCountedPtr<CollMesh> m_collMesh;
    std::vector<matrix4x4f> m_matrixStack;
    float m_boundingRadius = 0.0f;
    bool m_properGeometry = false;
    std::vector<vector3f> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_flags;
    int32_t m_totalTris = 0;
};

} // namespace SceneGraph
