/*
 * Places children by multiplying the local transform onto the right of each incoming one, so a
 * child's point is moved by the local transform first and by the outer ones after.
 * CalcGlobalTransform builds the same product by climbing the parents. A Tag stores that product,
 * which stays as it was until UpdateGlobalTransform is called again.
 */
#include "scenegraph/MatrixTransform.h"

#include "core/Serializer.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

#include <cstring>

namespace SceneGraph {

MatrixTransform::MatrixTransform(Graphics::Renderer* renderer, const matrix4x4f& transform)
    : Group(renderer), m_transform(transform) {}

MatrixTransform::MatrixTransform(const MatrixTransform& source, CloneCache* cache)
    : Group(source, cache), m_transform(source.m_transform) {}

MatrixTransform::~MatrixTransform() = default;

Node* MatrixTransform::Clone(CloneCache* cache) {
    return CloneShared(*this, cache);
}

// Load reads the matrix alone, so the reader must already stand past what Group::Save wrote.
void MatrixTransform::Save(NodeDatabase& db) {
    Group::Save(db);
    db.writer->Matrix4x4f(m_transform);
}

void MatrixTransform::Accept(NodeVisitor& visitor) {
    visitor.ApplyMatrixTransform(*this);
}

void MatrixTransform::Render(const matrix4x4f& transform, const RenderData* rd) {
    RenderChildren(transform * m_transform, rd);
}

void MatrixTransform::Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) {
    // The comparison is bitwise: a matrix holding -0.0 where the identity has 0.0 takes the
    // multiplying path below, which costs an extra list.
    if (std::memcmp(&m_transform, &matrix4x4f::Identity, sizeof(matrix4x4f)) == 0) {
        RenderChildren(transforms, rd);
        return;
    }
    std::vector<matrix4x4f> placed(transforms.size());
    for (size_t i = 0; i < transforms.size(); i++)
        placed[i] = transforms[i] * m_transform;
    RenderChildren(placed, rd);
}

// With a parent that translates by (1, 0, 0) and a local translation of (0, 2, 0), the result
// translates by (1, 2, 0).
matrix4x4f MatrixTransform::CalcGlobalTransform() const {
    return GetParent() ? GetParent()->CalcGlobalTransform() * m_transform : m_transform;
}

MatrixTransform* MatrixTransform::Load(NodeDatabase& db) {
    return new MatrixTransform(db.loader->GetRenderer(), db.reader->Matrix4x4f());
}

Tag::Tag(Graphics::Renderer* renderer, const matrix4x4f& transform) : MatrixTransform(renderer, transform) {}

// The stored global transform is the source's, and holds for the copy only once it is refreshed
// under its own parents.
Tag::Tag(const Tag& source, CloneCache* cache)
    : MatrixTransform(source, cache), m_globalTransform(source.m_globalTransform) {}

Tag::~Tag() = default;

Node* Tag::Clone(CloneCache* cache) {
    return CloneShared(*this, cache);
}

void Tag::Accept(NodeVisitor& visitor) {
    visitor.ApplyTag(*this);
}

Tag* Tag::Load(NodeDatabase& db) {
    return new Tag(db.loader->GetRenderer(), db.reader->Matrix4x4f());
}

} // namespace SceneGraph
