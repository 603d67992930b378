/*
 * Implements the fallback chain by which a visitor without overrides reaches a node's children. A
 * tag, for example, passes through ApplyTag, ApplyMatrixTransform, ApplyGroup and ApplyNode, so
 * overriding one of these also catches the more special nodes that fall through to it.
 */
#include "scenegraph/NodeVisitor.h"

#include "scenegraph/Billboard.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/LOD.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"

namespace SceneGraph {

void NodeVisitor::ApplyNode(Node& node) {
    // Traverse does nothing in the Node base, so the descent ends at nodes that do not override
    // it.
    node.Traverse(*this);
}

void NodeVisitor::ApplyGroup(Group& group) {
    ApplyNode(group);
}

void NodeVisitor::ApplyStaticGeometry(StaticGeometry& geometry) {
    ApplyNode(geometry);
}

void NodeVisitor::ApplyLabel(Label3D& label) {
    ApplyNode(label);
}

void NodeVisitor::ApplyMatrixTransform(MatrixTransform& transform) {
    ApplyGroup(transform);
}

void NodeVisitor::ApplyTag(Tag& tag) {
    ApplyMatrixTransform(tag);
}

void NodeVisitor::ApplyBillboard(Billboard& billboard) {
    ApplyNode(billboard);
}

void NodeVisitor::ApplyThruster(Thruster& thruster) {
    ApplyNode(thruster);
}

void NodeVisitor::ApplyLOD(LOD& lod) {
    ApplyGroup(lod);
}

void NodeVisitor::ApplyCollisionGeometry(CollisionGeometry& geometry) {
    ApplyNode(geometry);
}

} // namespace SceneGraph
