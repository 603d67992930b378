#pragma once

#include "scenegraph/Group.h"

namespace SceneGraph {

// A group that places its children by a local transform (column-major,
// translation in elements 12 to 14); animations write it.
class MatrixTransform : public Group {
public:
    MatrixTransform(Graphics::Renderer* renderer, const matrix4x4f& transform);
    MatrixTransform(const MatrixTransform& source, CloneCache* cache);
    ~MatrixTransform() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "MatrixTransform"; }
    // The node header, then the 16 floats of the local transform.
    void Save(NodeDatabase& db) override;
    void Accept(NodeVisitor& visitor) override;
    void Render(const matrix4x4f& transform, const RenderData* rd) override;
    // Passes the list on as it is when the local transform is exactly the
    // identity; otherwise every instance gets the local transform applied.
    void Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) override;
    // The parent's global transform times the local one.
    matrix4x4f CalcGlobalTransform() const override;

    const matrix4x4f& GetTransform() const { return m_transform; }
    void SetTransform(const matrix4x4f& transform) { m_transform = transform; }

    // The binary loader: 16 floats of the local transform.
    static MatrixTransform* Load(NodeDatabase& db);

private:
    matrix4x4f m_transform;
};

// An attachment point of a model: a transform whose global transform the
// model refreshes after animating and after copying.
class Tag : public MatrixTransform {
public:
    Tag(Graphics::Renderer* renderer, const matrix4x4f& transform);
    Tag(const Tag& source, CloneCache* cache);
    ~Tag() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "Tag"; }
    void Accept(NodeVisitor& visitor) override;

    void UpdateGlobalTransform() { m_globalTransform = CalcGlobalTransform(); }
    const matrix4x4f& GetGlobalTransform() const { return m_globalTransform; }

    // The binary loader: 16 floats of the local transform; the global one
    // starts as the identity.
    static Tag* Load(NodeDatabase& db);

private:
    matrix4x4f m_globalTransform = matrix4x4f::Identity;
};

} // namespace SceneGraph
