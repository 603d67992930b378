/*
 * Keeps a list of child nodes and passes visiting, drawing, searching and cloning on to them.
 * Entries are added through AppendChild, which takes the reference that removal or the destructor
 * gives back. The parent pointer holds no reference, and adding a child to a second group makes
 * that group its parent. CalcGlobalTransform climbs these pointers, so it follows a single path
 * upward even for a shared node.
 */
#include "scenegraph/Group.h"

#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

#include <algorithm>

namespace SceneGraph {

// Both bits let a group through the mask test in opaque and transparent passes alike; its children
// are then tested one by one.
Group::Group(Graphics::Renderer* renderer) : Node(renderer, MASK_OPAQUE | MASK_TRANSPARENT) {}

Group::Group(const Group& source, CloneCache* cache) : Node(source, cache) {
    m_children.reserve(source.m_children.size());
    for (Node* child : source.m_children)
        AppendChild(child->Clone(cache));
}

Group::~Group() {
    for (Node* child : m_children) {
        // A child shared with another group must not keep naming this one.
        if (child->m_parent == this)
            child->m_parent = nullptr;
        child->DecRefCount();
    }
}

Node* Group::Clone(CloneCache* cache) {
    return CloneShared(*this, cache);
}

void Group::Accept(NodeVisitor& visitor) {
    visitor.ApplyGroup(*this);
}

void Group::Traverse(NodeVisitor& visitor) {
    // A visitor must not add or remove children of this group during the walk, as that would
    // invalidate the loop's iterators.
    for (Node* child : m_children)
        child->Accept(visitor);
}

void Group::Render(const matrix4x4f& transform, const RenderData* rd) {
    RenderChildren(transform, rd);
}

void Group::Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) {
    RenderChildren(transforms, rd);
}

void Group::RenderChildren(const matrix4x4f& transform, const RenderData* rd) {
    for (Node* child : m_children)
        if (child->GetNodeMask() & rd->nodeMask)
            child->Render(transform, rd);
}

void Group::RenderChildren(const std::vector<matrix4x4f>& transforms, const RenderData* rd) {
    for (Node* child : m_children)
        if (child->GetNodeMask() & rd->nodeMask)
            child->Render(transforms, rd);
}

Node* Group::FindNode(const std::string& name) {
    // The group is tested before its children, so the first match in depth-first order wins.
    if (GetName() == name)
        return this;
    for (Node* child : m_children)
        if (Node* found = child->FindNode(name))
            return found;
    return nullptr;
}

bool Group::IsInSubtreeOf(const Node* node) const {
    if (node == this)
        return true;
    // The search goes down from `node`, since a climb along m_parent would miss the other groups
    // that share a node. A node that is not a Group is treated as a leaf.
    const auto* group = dynamic_cast<const Group*>(node);
    if (!group)
        return false;
    return std::any_of(group->m_children.begin(), group->m_children.end(),
                       [this](const Node* child) { return IsInSubtreeOf(child); });
}

bool Group::AddChild(Node* child) {
    if (!child || IsInSubtreeOf(child))
        return false;
    AppendChild(child);
    return true;
}

void Group::AppendChild(Node* child) {
    child->IncRefCount();
    child->m_parent = this;
    m_children.push_back(child);
}

bool Group::RemoveChild(Node* child) {
    if (!child)
        return false;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    // The entry goes first and the reference last, since DecRefCount may destroy the child.
    m_children.erase(it);
    child->m_parent = nullptr;
    child->DecRefCount();
    return true;
}

bool Group::RemoveChildAt(unsigned index) {
    if (index >= m_children.size())
        return false;
    Node* child = m_children[index];
    child->m_parent = nullptr;
    m_children.erase(m_children.begin() + index);
    child->DecRefCount();
    return true;
}

matrix4x4f Group::CalcGlobalTransform() const {
    return GetParent() ? GetParent()->CalcGlobalTransform() : matrix4x4f::Identity;
}

Group* Group::Load(NodeDatabase& db) {
    return new Group(db.loader->GetRenderer());
}

} // namespace SceneGraph
