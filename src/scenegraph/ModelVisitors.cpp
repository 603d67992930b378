/*
 * Two walks over a model's node tree: one collects bounding boxes as debug lines, the other sets
 * label text.
 */
#include "scenegraph/ModelVisitors.h"

#include "graphics/Drawables.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/StaticGeometry.h"

namespace SceneGraph {

void ModelAABBVisitor::ApplyMatrixTransform(MatrixTransform& transform) {
    // The top of the stack is the product of the transforms above the current node. The pop after
    // the traversal restores it for siblings; the identity at the bottom is never popped.
    m_stack.push_back(m_stack.back() * transform.GetTransform());
    transform.Traverse(*this);
    m_stack.pop_back();
}

void ModelAABBVisitor::ApplyStaticGeometry(StaticGeometry& geometry) {
    Graphics::Drawables::AddAabbLines(*m_lines, m_stack.back(), geometry.GetBoundingBox(),
                                      Color4ub(255, 255, 0, 255));
}

void LabelUpdateVisitor::ApplyLabel(Label3D& label) {
    label.SetText(m_text);
}

void LabelUpdateVisitor::ApplyGroup(Group& group) {
    if (!group.IsSharedWithCopies())
        NodeVisitor::ApplyGroup(group);
}

} // namespace SceneGraph
