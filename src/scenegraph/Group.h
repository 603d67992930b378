#pragma once

#include "scenegraph/Node.h"

#include <cstddef>
#include <vector>

namespace SceneGraph {

// An interior node: an ordered list of children, each entry holding one
// reference on its child. A child is drawn in a pass when its mask shares a
// bit with the pass's; the others are skipped with their whole subtree.
class Group : public Node {
public:
    explicit Group(Graphics::Renderer* renderer);
    // The cloning constructor: the node part, then a clone of every child
    // with the same cache.
    Group(const Group& source, CloneCache* cache);
    ~Group() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "Group"; }
    void Accept(NodeVisitor& visitor) override;
    void Traverse(NodeVisitor& visitor) override;
    void Render(const matrix4x4f& transform, const RenderData* rd) override;
    void Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) override;
    Node* FindNode(const std::string& name) override;

    // Takes a reference on the child, names this group its parent and
    // appends it. Refuses (false, nothing changed) null, the group itself and
    // any node under which the group already lies, which would make the tree
    // a loop; a node may still be added to several groups.
    virtual bool AddChild(Node* child);
    // Removes the first entry of the child; false for null or a non-child.
    virtual bool RemoveChild(Node* child);
    // False for an index at or past the end.
    virtual bool RemoveChildAt(unsigned index);
    // The parent's global transform (the identity without a parent); a group
    // adds nothing of its own.
    virtual matrix4x4f CalcGlobalTransform() const;
    virtual void RenderChildren(const std::vector<matrix4x4f>& transforms, const RenderData* rd);
    virtual void RenderChildren(const matrix4x4f& transform, const RenderData* rd);

    unsigned GetNumChildren() const { return unsigned(m_children.size()); }
    // Throws std::out_of_range at or past the end.
    Node* GetChildAt(unsigned index) const { return m_children.at(index); }

    // The binary loader: no payload.
    static Group* Load(NodeDatabase& db);

private:
    // Appends without the loop check, for children known to be new.
    void AppendChild(Node* child);
    // True when this group lies in the subtree of `node` (the node included).
    bool IsInSubtreeOf(const Node* node) const;

    std::vector<Node*> m_children;
};

} // namespace SceneGraph
