#pragma once

#include <string>

#include <lua.hpp>

// Running script text in a state and reading its answers as text, for tests
// that drive a binding without the game's script loader.

// Runs code; answers the error text, or the empty text when it ran.
inline std::string RunLua(lua_State* L, const std::string& code) {
    std::string error;
    if (luaL_dostring(L, code.c_str()) != LUA_OK)
        error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return error;
}

// The expression's value through tostring, or "<error> " and the error.
inline std::string EvalLua(lua_State* L, const std::string& expression) {
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
        std::string error = std::string("<error> ") + lua_tostring(L, -1);
        lua_settop(L, 0);
        return error;
    }
    std::string result = lua_tostring(L, -1);
    lua_settop(L, 0);
    return result;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
