#pragma once

#include "scenegraph/NodeVisitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SceneGraph {

// Collects every node of a tree whose name matches a text, in visiting
// order, searching below matches too. Nodes with empty names never match.
// Holds no references: the results live as long as the tree.
class FindNodeVisitor : public NodeVisitor {
public:
    enum Criteria : int32_t {
        NAME_EXACT = 0,
        NAME_PREFIX = 1,
        NAME_SUFFIX = 2, // any other value acts as NAME_EXACT
    };

    FindNodeVisitor(Criteria criteria, const std::string& text) : m_criteria(criteria), m_text(text) {}

    void ApplyNode(Node& node) override;

    const std::vector<Node*>& GetResults() const { return m_results; }

private:
    std::vector<Node*> m_results;
    Criteria m_criteria;
    std::string m_text;
};

} // namespace SceneGraph
