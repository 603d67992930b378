#pragma once

// The bounded texts of the debug dumps: whatever a script's values hold, a
// text stops at its limit, a nested table is written out to a few levels,
// and each table once per text. The walk through nested tables keeps its
// place in a list, not on the C++ stack, so no value sets the depth of the
// engine's recursion. Main thread, on the state the values live in; the Lua
// stack is left as it was.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <lua.hpp>

namespace LuaDebug {

// What a cut text ends with.
inline constexpr std::string_view kCutMark = " ...[cut]";
// Tables with this many entries or more are not written out ("{ ... }").
inline constexpr int kWrittenEntries = 30;
// Levels of nested tables written out; a table deeper down shows as
// "{ ... }" (the value described is level 1).
inline constexpr int kWrittenLevels = 8;

// Text that stops growing at its limit: the piece that passes it is cut at
// the start of a UTF-8 character and the text ends with kCutMark.
class BoundedText {
public:
    explicit BoundedText(size_t limit) : m_limit(limit) {}

    // False once the text is full (the piece may have been cut or dropped).
    bool Append(std::string_view piece);
    bool Full() const { return m_full; }
    const std::string& Text() const { return m_text; }
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
    size_t m_limit;
    bool m_full = false;
};

// Describes values into a bounded text, remembering the tables it wrote out
// so that each later reference to one shows as "[R]".
class ValueWriter {
public:
    ValueWriter(lua_State* L, BoundedText& text) : m_L(L), m_text(text) {}

    // Appends the value at the stack index; indent is the number of tabs
    // before the closing brace of a table written out (its entries get one
    // more). False once the text is full.
    bool Write(int index, int indent);

private:
    enum class Step { Key, Value, EntryEnd };
    // A table being written out: a copy of it on the stack at `table`, and
    // what comes next for its entry.
    struct Frame {
        int table;
        int indent;
        Step next;
    };

    // Appends the value; a table to write out also gets its opening brace
    // and a frame (its copy and a nil key pushed) for its entries.
    void Open(int index, int indent);
    void OpenTable(int index, int indent);
    // The entries of the table at index, counted up to kWrittenEntries.
    int CountEntries(int index);
    // A value that is no table, as Lua's tostring writes it.
    void AppendPlain(int index);

    lua_State* m_L;
    BoundedText& m_text;
    std::unordered_set<const void*> m_seen;
    std::vector<Frame> m_frames;
};

// The value at index as Lua's tostring writes it, __tostring and all (run
// protected: false, text untouched, when it raises or answers no string).
bool AppendTostring(lua_State* L, int index, BoundedText& text);

} // namespace LuaDebug
