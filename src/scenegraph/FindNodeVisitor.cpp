/*
 * Compares the name of each visited node with the search text, records matches and then descends
 * through Traverse, so a parent is listed before its descendants.
 */
#include "scenegraph/FindNodeVisitor.h"

#include "scenegraph/Node.h"

#include <cstring>

namespace SceneGraph {

void FindNodeVisitor::ApplyNode(Node& node) {
    const std::string& name = node.GetName();
    if (!name.empty()) {
        // The text's C-string length: text past an embedded NUL is not compared.
        const size_t m = std::strlen(m_text.c_str());
        bool match;
        switch (m_criteria) {
        case NAME_PREFIX:
            match = name.size() >= m && name.compare(0, m, m_text.c_str(), m) == 0;
            break;
        case NAME_SUFFIX:
            // The size test runs first, as the subtraction would wrap for a shorter name. For
            // "_lod" and "hull_lod" the comparison starts at position 4.
            match = name.size() >= m && name.compare(name.size() - m, m, m_text.c_str(), m) == 0;
            break;
        default:
            match = name == m_text;
            break;
        }
        if (match)
            m_results.push_back(&node);
    }
    node.Traverse(*this);
}

} // namespace SceneGraph
