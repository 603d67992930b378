/*
 * Turns Lua values into readable text that stops at a limit. Write opens the value, then steps
 * through a list of frames, one for each table being written out, whose copies and current keys
 * and values lie on the Lua stack. Values that are not tables are written at once, through a
 * protected tostring where the script's own code may run. Once the text is full the walk ends and
 * the stack is put back.
 */
#include "lua/LuaValueText.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/Utf8.h"
#include "lua/LuaDebug.h"

namespace LuaDebug {

namespace {

// Class names are script strings too: this much of one is shown.
constexpr size_t kClassNameShown = 128;

// The value's text, __tostring and all; run protected.
int ToText(lua_State* L) {
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

} // namespace

bool BoundedText::Append(std::string_view piece) {
    if (m_full)
        return false;
    // A piece that exactly reaches the limit still fits and does not mark the text full; the next
    // non-empty one does.
    if (m_text.size() + piece.size() <= m_limit) {
        m_text.append(piece);
        return true;
    }
    // With a limit of 10 and 8 bytes held, "abcd" is cut to "ab" before the mark. The mark comes
    // on top of the limit, so a full text can be longer than it.
    const size_t room = m_limit > m_text.size() ? m_limit - m_text.size() : 0;
    m_text.append(Utf8::Cut(piece, room));
    m_text.append(kCutMark);
    m_full = true;
    return false;
}

bool AppendTostring(lua_State* L, int index, BoundedText& text) {
    index = lua_absindex(L, index);
    if (!lua_checkstack(L, 3))
        return false;
    lua_pushcfunction(L, ToText);
    // Working on a copy keeps a number key from being turned into a string in place, which would
    // confuse lua_next in the walk.
    lua_pushvalue(L, index);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    size_t length = 0;
    const char* value = lua_tolstring(L, -1, &length);
    // The bytes belong to the Lua string, so they are copied before it is popped. True means the
    // value had a text, even if that text was cut.
    text.Append(std::string_view(value, length));
    lua_pop(L, 1);
    return true;
}

bool ValueWriter::Write(int index, int indent) {
    if (m_text.Full())
        return false;
    index = lua_absindex(m_L, index);
    const int top = lua_gettop(m_L);
    // Three slots a level (the table, its key and value), and what
    // describing one value pushes (the metatable and its class, an entry
    // counted, a call of tostring).
    if (!lua_checkstack(m_L, 3 * kWrittenLevels + 10))
        return m_text.Append("<no stack space to describe a value>");
    Open(index, indent);
    while (!m_frames.empty() && !m_text.Full()) {
        // The frame is copied: opening a nested table adds a frame.
        const Frame frame = m_frames.back();
        switch (frame.next) {
        case Step::Key:
            // lua_next takes the key on top and pushes the next key and value, or nothing at the
            // end; then the table's copy is dropped and the stack is as the enclosing table left
            // it.
            if (!lua_next(m_L, frame.table)) {
                m_frames.pop_back();
                lua_settop(m_L, frame.table - 1);
                m_text.Append(std::string(size_t(frame.indent), '\t') + "}");
                break;
            }
            // The next step is set before Open, which may add a frame for a nested table;
            // afterwards back() would be that frame.
            m_frames.back().next = Step::Value;
            m_text.Append(std::string(size_t(frame.indent) + 1, '\t'));
            Open(lua_gettop(m_L) - 1, frame.indent + 1);
            break;
        case Step::Value:
            m_frames.back().next = Step::EntryEnd;
            m_text.Append(" = ");
            Open(lua_gettop(m_L), frame.indent + 1);
            break;
        case Step::EntryEnd:
            m_frames.back().next = Step::Key;
            m_text.Append("\n");
            lua_pop(m_L, 1);
            break;
        }
    }
    // A text that fills up midway leaves frames and stack slots behind; both are cleared here.
    m_frames.clear();
    lua_settop(m_L, top);
    return !m_text.Full();
}

void ValueWriter::Open(int index, int indent) {
    if (lua_type(m_L, index) == LUA_TTABLE)
        OpenTable(index, indent);
    else
        AppendPlain(index);
}

void ValueWriter::OpenTable(int index, int indent) {
    std::string className;
    if (lua_getmetatable(m_L, index)) {
        lua_pushliteral(m_L, "class");
        // Raw access, so that no __index of the metatable runs.
        lua_rawget(m_L, -2);
        if (lua_type(m_L, -1) == LUA_TSTRING || lua_type(m_L, -1) == LUA_TNUMBER) {
            size_t length = 0;
            const char* name = lua_tolstring(m_L, -1, &length);
            className.assign(name, std::min(length, kClassNameShown));
        }
        lua_pop(m_L, 2);
    }
    const void* address = lua_topointer(m_L, index);
    m_text.Append(className.empty() ? fmt::format("<table ({})> ", address)
                                    : fmt::format("<table {} ({})> ", className, address));
    if (m_seen.count(address)) {
        m_text.Append("[R]");
        return;
    }
    // A table met too deep is left unmarked: a shallower reference later
    // may still write it out.
    if (m_frames.size() >= size_t(kWrittenLevels)) {
        m_text.Append("{ ... }");
        return;
    }
    // Marked before the entries are counted, so a table too large to write out also shows as "[R]"
    // the next time.
    m_seen.insert(address);
    if (CountEntries(index) >= kWrittenEntries) {
        m_text.Append("{ ... }");
        return;
    }
    m_text.Append("{\n");
    // The copy gives the frame a fixed slot wherever the original lies: with 5 values on the stack
    // it goes to 6 and the nil key to 7.
    lua_pushvalue(m_L, index);
    lua_pushnil(m_L);
    m_frames.push_back({lua_gettop(m_L) - 1, indent, Step::Key});
}

int ValueWriter::CountEntries(int index) {
    int count = 0;
    // The index must be absolute, since the pushed key would shift a relative one. Counting stops
    // at the limit, so a huge table costs no more than 30 steps.
    lua_pushnil(m_L);
    while (lua_next(m_L, index)) {
        lua_pop(m_L, 1);
        if (++count >= kWrittenEntries) {
            lua_pop(m_L, 1);
            break;
        }
    }
    return count;
}

void ValueWriter::AppendPlain(int index) {
    switch (lua_type(m_L, index)) {
    case LUA_TNONE:
        m_text.Append("<none>");
        return;
    case LUA_TLIGHTUSERDATA:
        m_text.Append(fmt::format("<ptr {}>", lua_touserdata(m_L, index)));
        return;
    case LUA_TFUNCTION:
        if (lua_iscfunction(m_L, index)) {
            m_text.Append(fmt::format("<function [C] {}>", lua_topointer(m_L, index)));
        } else {
            lua_Debug ar;
            // The ">" option makes lua_getinfo pop this copy, so the stack stays level.
            lua_pushvalue(m_L, index);
            lua_getinfo(m_L, ">S", &ar);
            m_text.Append(fmt::format("<function {}:{}>", ShortSource(ar), ar.linedefined));
        }
        return;
    case LUA_TTHREAD: {
        lua_State* thread = lua_tothread(m_L, index);
        // Only a thread waiting in a yield gets a traceback; others show just their address.
        if (lua_status(thread) == LUA_YIELD)
            m_text.Append(fmt::format("<yielded thread {}> @ {}", static_cast<const void*>(thread),
                                      Traceback(thread, 0)));
        else
            m_text.Append(fmt::format("<thread {}>", static_cast<const void*>(thread)));
        return;
    }
    default:
        // A __tostring that raises must not unwind through the dump's strings.
        if (!AppendTostring(m_L, index, m_text))
            m_text.Append("<__tostring failed>");
        return;
    }
}

} // namespace LuaDebug
