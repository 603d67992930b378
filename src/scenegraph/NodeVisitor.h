#pragma once

namespace SceneGraph {

class Node;
class Group;
class StaticGeometry;
class Label3D;
class MatrixTransform;
class Tag;
class Billboard;
class Thruster;
class LOD;
class CollisionGeometry;

// Visits a node tree, started with the root's Accept. Each operation's default
// passes the node on to the operation of its more general class, ending in
// ApplyNode, which traverses the node's children: a visitor that overrides
// nothing walks the whole tree depth-first in child order, and an override
// that does not end by traversing prunes the node's subtree.
class NodeVisitor {
public:
    virtual ~NodeVisitor() = default;
    virtual void ApplyNode(Node& node);
    virtual void ApplyGroup(Group& group);
    virtual void ApplyStaticGeometry(StaticGeometry& geometry);
    virtual void ApplyLabel(Label3D& label);
    virtual void ApplyMatrixTransform(MatrixTransform& transform);
    virtual void ApplyTag(Tag& tag);
    virtual void ApplyBillboard(Billboard& billboard);
    virtual void ApplyThruster(Thruster& thruster);
    virtual void ApplyLOD(LOD& lod);
    virtual void ApplyCollisionGeometry(CollisionGeometry& geometry);
};

} // namespace SceneGraph
