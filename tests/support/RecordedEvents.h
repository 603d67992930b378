#pragma once

// Script events a test records as lines of text, in the order they came.
// StartRecording gives a game Lua state the global `Event` and `record(name)`,
// which adds a handler to the named event that appends one line to the
// global `seen`. Main thread only.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

class RecordedEvents {
protected:
    // `line` is a Lua expression of the event's `name` and its handler's
    // arguments `a`, `b` and `c` that makes the recorded line.
    void StartRecording(lua_State* L, const std::string& line) {
        m_recordState = L;
        const std::string code = "Event = require 'Event' seen = {} "
                                 "function record(name) Event.Register(name, function(a, b, c) "
                                 "seen[#seen + 1] = " +
                                 line + " end) end";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), LUA_OK) << lua_tostring(L, -1);
    }

    // Records the events of that name from now on.
    void Record(const char* name) {
        ASSERT_EQ(luaL_dostring(m_recordState, (std::string("record('") + name + "')").c_str()), LUA_OK);
    }

    // The recorded lines in order.
    std::vector<std::string> Seen() const {
        std::vector<std::string> out;
        lua_getglobal(m_recordState, "seen");
        for (int i = 1; i <= int(lua_rawlen(m_recordState, -1)); ++i) {
            lua_rawgeti(m_recordState, -1, i);
            out.emplace_back(lua_tostring(m_recordState, -1));
            lua_pop(m_recordState, 1);
        }
        lua_pop(m_recordState, 1);
        return out;
    }
    // Line i, counted from 1; the empty text when there is none.
    std::string Seen(int i) const {
        const std::vector<std::string> seen = Seen();
        return i >= 1 && i <= int(seen.size()) ? seen[size_t(i - 1)] : std::string();
    }
    int SeenCount() const { return int(Seen().size()); }

private:
    lua_State* m_recordState = nullptr;
};
