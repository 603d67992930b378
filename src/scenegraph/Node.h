#pragma once

#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "scenegraph/RenderData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Graphics {
class Renderer;
}

namespace SceneGraph {

class Group;
class Node;
class NodeVisitor;
struct NodeDatabase;

// Source node -> its copy, for one copy of a whole tree: a node that several
// parents share in the source is shared the same way in the copy.
using CloneCache = std::map<const Node*, Node*>;

// One node of a model's tree; shared by reference count (a Group holds one
// reference per child entry, the model holds its root). Clone returns a node
// without a reference: its new parent takes the first. The parent is a plain
// back pointer, null for a root or a detached node; a node held by two groups
// names the later one. Main thread only; nothing is locked.
class Node : public RefCounted {
public:
    explicit Node(Graphics::Renderer* renderer, uint32_t nodeMask = MASK_OPAQUE);
    // The cloning constructor: name, mask, flags and renderer, no parent.
    Node(const Node& source, CloneCache* cache);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() override;

    virtual Node* Clone(CloneCache* cache) = 0;
    virtual const char* GetTypeName() const { return "Node"; }
    // Writes the node's binary record: type name, name, mask and flags, then
    // what the class adds. Children are written by the caller.
    virtual void Save(NodeDatabase& db);
    virtual void Accept(NodeVisitor& visitor);
    virtual void Traverse(NodeVisitor&) {}
    virtual void Render(const matrix4x4f&, const RenderData*) {}
    // Draws one instance per transform.
    virtual void Render(const std::vector<matrix4x4f>&, const RenderData*) {}
    // This node when its name is exactly `name`, else null; groups search below.
    virtual Node* FindNode(const std::string& name);

    const std::string& GetName() const { return *m_name; }
    void SetName(const std::string& name);
    uint32_t GetNodeMask() const { return m_nodeMask; }
    void SetNodeMask(uint32_t mask) { m_nodeMask = mask; }
    uint32_t GetNodeFlags() const { return m_nodeFlags; }
    void SetNodeFlags(uint32_t flags) { m_nodeFlags = flags; }
    Group* GetParent() const { return m_parent; }
    Graphics::Renderer* GetRenderer() const { return m_renderer; }
    // Marks the node and everything below it as holding nothing an instance
    // changes: the copy rule of groups then makes the node its own copy, so
    // that every instance of a model shares it.
    void ShareWithCopies() { m_sharedWithCopies = true; }
    bool IsSharedWithCopies() const { return m_sharedWithCopies; }

private:
    friend class Group;

    // Shared with the node's copies: every instance of a model names its
    // nodes alike, and a copied name took an allocation per named node.
    std::shared_ptr<const std::string> m_name;
    uint32_t m_nodeMask;
    uint32_t m_nodeFlags = 0;
    bool m_sharedWithCopies = false;
    Graphics::Renderer* m_renderer;
    Group* m_parent = nullptr;
};

// The copy rule of groups and dynamic collision nodes: a node marked shared
// with copies is its own copy; a node shared in the source (more than one
// reference) is copied once per cache and that copy is shared; any other node
// is copied afresh. T's cloning constructor copies.
template <typename T>
Node* CloneShared(const T& source, CloneCache* cache) {
    if (source.IsSharedWithCopies())
        return const_cast<T*>(&source);
    const bool shared = source.GetRefCount() > 1 && cache;
    if (shared) {
        auto it = cache->find(&source);
        if (it != cache->end())
            return it->second;
    }
    T* copy = new T(source, cache);
    if (shared)
        (*cache)[&source] = copy;
    return copy;
}

} // namespace SceneGraph
