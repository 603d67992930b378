#pragma once

// Builds, from a document read value by value, only the parts a pattern
// names, so that a reader can take a few fields of a large document without
// building the rest of it. The values it leaves out are still counted
// against the document's limits, so it refuses exactly the documents a
// whole decode with the same limits refuses for their size.
//
// A pattern is a JSON value: an object keeps the members it names, each by
// its own pattern; an array of one element keeps every element by that
// pattern; anything else (true) keeps a value. A value of another kind than
// its pattern asks for is kept as far as that goes: a scalar as it is, a
// container as an empty one of its kind, so that a reader of the result
// finds the same types as in the whole document. One thread at a time; the
// pattern must outlive the builder.

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CborDocument.h"

namespace JsonSelect {

class Builder {
public:
    Builder(const nlohmann::json& pattern, const CborDocument::Limits& limits);

    // Whether the value that comes next is kept: a reader may skip the bytes
    // of a string that is not.
    bool KeepsNext() const;
    // Whether the keys of the innermost object are looked at.
    bool KeepsKeys() const;

    // The events of the document in order. Past a limit they throw
    // CborDocument::Refused.
    void Value(nlohmann::json value);
    void Open(bool object);
    // The key of the next member of the innermost object (ignored unless
    // KeepsKeys).
    void Key(std::string_view key);
    void Close();

    // The kept parts, once the document has ended.
    nlohmann::json Take() { return std::move(m_root); }

private:
    // Where a value goes: its pattern (null: left out) and its place.
    struct Slot {
        const nlohmann::json* pattern = nullptr;
        nlohmann::json* target = nullptr;
    };
    // An open container: the pattern its items follow (null: they are left
    // out) and the kept container (null when it is left out itself).
    struct Level {
        const nlohmann::json* pattern;
        nlohmann::json* target;
        bool object;
    };

    void Count();
    Slot Next();

    const nlohmann::json& m_pattern;
    const CborDocument::Limits m_limits;
    nlohmann::json m_root;
    std::vector<Level> m_levels;
    // The slot of the member whose key came last.
    Slot m_member;
    std::size_t m_counted = 0;
};

} // namespace JsonSelect
