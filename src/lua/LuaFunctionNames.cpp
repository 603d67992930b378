#include "lua/LuaFunctionNames.h"

#include <cstring>

#include "lua/LuaRightsRecords.h"

namespace {

// What Lua writes for an argument error of a function it has no name for.
const char UNNAMED_START[] = "bad argument #";
const char UNNAMED_NAME[] = " to '?' (";

// Levels of tables below "CoreImports" a name is looked for in: a module's
// functions (SceneGraph.Model.GetName) lie two below.
constexpr int kNameDepth = 2;

// Whether the function at `function` is an entry of the table on top, or of
// its metatype's methods, or (depth allowing) of a table among its entries;
// when it is, its name ("Model.GetName") is pushed above the table.
bool FindIn(lua_State* L, int function, int depth) {
    const int table = lua_gettop(L);
    if (lua_getmetatable(L, table)) {
        lua_pushliteral(L, "methods");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function)) {
                    lua_pop(L, 1);
                    lua_replace(L, table + 1);
                    return true;
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            if (lua_rawequal(L, -1, function)) {
                lua_pop(L, 1);
                return true;
            }
            if (depth > 0 && lua_istable(L, -1) && FindIn(L, function, depth - 1)) {
                // table, key, inner table, inner name
                lua_remove(L, -2);
                lua_pushliteral(L, ".");
                lua_insert(L, -2);
                lua_concat(L, 3);
                return true;
            }
        }
        lua_pop(L, 1);
    }
    return false;
}

// Pushes the name under which the function at index is published in
// "CoreImports" and answers true, or answers false with nothing pushed.
// A carrier a mod holds (LuaRights) goes by its original's name.
bool PushEngineName(lua_State* L, int function) {
    if (!lua_iscfunction(L, function) || !lua_checkstack(L, 9 + 4 * kNameDepth))
        return false;
    lua_pushvalue(L, function);
    LuaRightsRecords::ToOriginal(L);
    function = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "CoreImports");
    if (!lua_istable(L, -1) || !FindIn(L, function, kNameDepth)) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    lua_remove(L, -2);
    return true;
}

// The message handler of pcall: the error, named where it can be.
int l_naming_handler(lua_State* L) {
    LuaFunctionNames::NameArgumentError(L, 1, 1);
    lua_settop(L, 1);
    return 1;
}

// The message handler of xpcall (upvalue 1: the script's own handler): the
// error, named where it can be, handed to the script's handler.
int l_naming_handler_then(lua_State* L) {
    LuaFunctionNames::NameArgumentError(L, 1, 1);
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// The handler at index 1 becomes the status, true or false; the results (or
// the error) follow it, as from Lua's own pcall.
int FinishProtectedCall(lua_State* L, bool ok) {
    if (!lua_checkstack(L, 1)) {
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        lua_pushliteral(L, "stack overflow");
        return 2;
    }
    lua_pushboolean(L, ok);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// Continues a pcall or xpcall after a yield inside it.
int l_protected_continue(lua_State* L) {
    return FinishProtectedCall(L, lua_getctx(L, nullptr) == LUA_YIELD);
}

int l_pcall(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushcfunction(L, l_naming_handler);
    lua_insert(L, 1);
    const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 1, 0, l_protected_continue);
    return FinishProtectedCall(L, status == LUA_OK);
}

int l_xpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_argcheck(L, n >= 2, 2, "value expected");
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, l_naming_handler_then, 1);
    lua_pushvalue(L, 1);
    lua_replace(L, 2);
    lua_replace(L, 1);
    const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 1, 0, l_protected_continue);
    return FinishProtectedCall(L, status == LUA_OK);
}

} // namespace

namespace LuaFunctionNames {

void NameArgumentError(lua_State* L, int message, int level) {
    message = lua_absindex(L, message);
    if (lua_type(L, message) != LUA_TSTRING)
        return;
    const char* text = lua_tostring(L, message);
    const char* start = std::strstr(text, UNNAMED_START);
    if (!start)
        return;
    const char* name = start + sizeof(UNNAMED_START) - 1;
    while (*name >= '0' && *name <= '9')
        ++name;
    if (std::strncmp(name, UNNAMED_NAME, sizeof(UNNAMED_NAME) - 1) != 0)
        return;
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "f", &ar))
        return;
    const int function = lua_gettop(L);
    if (!PushEngineName(L, function)) {
        lua_pop(L, 1);
        return;
    }
    // Text before the name, the name, text after it.
    lua_pushlstring(L, text, size_t(name - text) + 5);
    lua_insert(L, -2);
    lua_pushstring(L, name + 6);
    lua_concat(L, 3);
    lua_replace(L, message);
    lua_pop(L, 1);
}

void Install(lua_State* L) {
    lua_pushcfunction(L, l_pcall);
    lua_setfield(L, -2, "pcall");
    lua_pushcfunction(L, l_xpcall);
    lua_setfield(L, -2, "xpcall");
}

} // namespace LuaFunctionNames
