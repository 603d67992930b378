/*
 * Holds the state common to the nodes of a model tree and writes the head of a node's binary
 * record; the name search here covers just the node itself.
 */
#include "scenegraph/Node.h"

#include "core/Serializer.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

namespace SceneGraph {

namespace {
// The name of every node not given one.
const std::shared_ptr<const std::string>& NoName() {
    // One shared empty string spares unnamed nodes an allocation and keeps m_name non-null, which
    // Save and GetName rely on when they dereference it.
    static const auto none = std::make_shared<const std::string>();
    return none;
}
} // namespace

Node::Node(Graphics::Renderer* renderer, uint32_t nodeMask)
    : m_name(NoName()), m_nodeMask(nodeMask), m_renderer(renderer) {}

Node::Node(const Node& source, CloneCache*)
    : m_name(source.m_name), m_nodeMask(source.m_nodeMask), m_nodeFlags(source.m_nodeFlags),
      m_renderer(source.m_renderer) {}

Node::~Node() = default;

void Node::SetName(const std::string& name) {
    // Replaces the pointer, not the text, so copies sharing the old name keep it.
    m_name = name.empty() ? NoName() : std::make_shared<const std::string>(name);
}

void Node::Save(NodeDatabase& db) {
    db.writer->String(GetTypeName());
    db.writer->String(*m_name);
    db.writer->Int32(m_nodeMask);
    db.writer->Int32(m_nodeFlags);
}

void Node::Accept(NodeVisitor& visitor) {
    visitor.ApplyNode(*this);
}

Node* Node::FindNode(const std::string& name) {
    return *m_name == name ? this : nullptr;
}

} // namespace SceneGraph
