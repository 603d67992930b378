#pragma once

#include "core/Matrix4x4.h"
#include "scenegraph/NodeVisitor.h"

#include <string>
#include <vector>

namespace Graphics {
class VertexArray;
}

namespace SceneGraph {

// Appends the box of every static geometry, placed by the transforms above
// it, as yellow lines. Every child of a level of detail is visited.
class ModelAABBVisitor : public NodeVisitor {
public:
    explicit ModelAABBVisitor(Graphics::VertexArray* lines) : m_lines(lines) {}

    void ApplyMatrixTransform(MatrixTransform& transform) override;
    void ApplyStaticGeometry(StaticGeometry& geometry) override;

private:
    Graphics::VertexArray* m_lines;
    std::vector<matrix4x4f> m_stack{matrix4x4f::Identity};
};

// Sets one text on every label of a tree.
class LabelUpdateVisitor : public NodeVisitor {
public:
    explicit LabelUpdateVisitor(const std::string& text) : m_text(text) {}

    void ApplyLabel(Label3D& label) override;
    // A subtree every instance shares holds no label: not searched.
    void ApplyGroup(Group& group) override;

private:
    std::string m_text;
};

} // namespace SceneGraph
