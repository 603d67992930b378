/*
 * Each event is counted first, then Next finds where its value goes, and the value is stored there
 * or dropped. Open containers form a stack, each level pairing a pattern with the kept container.
 * In an object, Key picks the slot for the value after it, so it must come before that value, and
 * each Open needs its Close.
 */
#include "core/JsonSelect.h"

namespace JsonSelect {

using Json = nlohmann::json;

Builder::Builder(const Json& pattern, const CborDocument::Limits& limits)
    : m_pattern(pattern), m_limits(limits) {}

// Answers as Next would, but without Next's side effect of adding an element to a kept array.
bool Builder::KeepsNext() const {
    if (m_levels.empty())
        return true;
    const Level& top = m_levels.back();
    return top.object ? m_member.target != nullptr : top.pattern != nullptr;
}

bool Builder::KeepsKeys() const {
    return !m_levels.empty() && m_levels.back().object && m_levels.back().pattern;
}

void Builder::Count() {
    if (m_counted == m_limits.values)
        throw CborDocument::Refused("the document holds too many values");
    ++m_counted;
}

Builder::Slot Builder::Next() {
    if (m_levels.empty())
        return {&m_pattern, &m_root};
    const Level& top = m_levels.back();
    if (top.object)
        return m_member;
    if (!top.pattern)
        return {};
    // The new element's address stays valid while it is open, because nothing is appended to this
    // array until the inner level closes.
    return {&top.pattern->front(), &top.target->get_ref<Json::array_t&>().emplace_back()};
}

void Builder::Value(Json value) {
    Count();
    if (const Slot slot = Next(); slot.target)
        *slot.target = std::move(value);
}

void Builder::Open(bool object) {
    Count();
    if (m_levels.size() >= m_limits.nesting)
        throw CborDocument::Refused("the document nests too deeply");
    const Slot slot = Next();
    // A new object's members have no key yet (its keys are not even read
    // when it is left out).
    m_member = {};
    if (!slot.target) {
        // A container left out still takes a level, so that nesting is counted and Close pops the
        // right one.
        m_levels.push_back({nullptr, nullptr, object});
        return;
    }
    *slot.target = object ? Json::object() : Json::array();
    const bool follows =
        object ? slot.pattern->is_object() : slot.pattern->is_array() && slot.pattern->size() == 1;
    m_levels.push_back({follows ? slot.pattern : nullptr, slot.target, object});
}

void Builder::Key(std::string_view key) {
    m_member = {};
    const Level& top = m_levels.back();
    if (!top.pattern)
        return;
    const auto member = top.pattern->find(key);
    if (member == top.pattern->end())
        return;
    // A key given again takes the later value, as in a whole decode.
    m_member = {&*member, &(*top.target)[std::string(key)]};
}

void Builder::Close() {
    m_levels.pop_back();
    m_member = {};
}

} // namespace JsonSelect
