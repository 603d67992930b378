#pragma once

#include "lua/LuaObject.h"

#include <lua.hpp>

class Galaxy;
class SystemPath;

// What the galaxy's script classes (SystemPath, StarSystem, SystemBody,
// Faction, Galaxy) share.
namespace LuaGalaxyClasses {
// Pushes the one Lua value of a path: equal paths alive in Lua at the same
// time are the same value, so == and table keys work on them.
void PushPath(lua_State* L, const SystemPath& path);
// Light years between two system paths of the galaxy; a Lua error when a
// path names no system of its sector.
double Distance(lua_State* L, Galaxy& galaxy, const SystemPath& a, const SystemPath& b);
// The classes, each made in the game's state at its start-up.
void RegisterStarSystem(lua_State* L);
void RegisterSystemPath(lua_State* L);
void RegisterSystemBody(lua_State* L);
void RegisterFaction(lua_State* L);
void RegisterGalaxy(lua_State* L);

// Pushes a galaxy object protected: pushing runs the class's script
// constructor, which may raise. False with the error on the stack, for a
// caller that must release the objects it holds before raising it
// (Lua::RaisePushedError).
template <typename T>
bool PushProtected(lua_State* L, T* object) {
    lua_pushcfunction(L, [](lua_State* L) {
        LuaObject<T>::PushToLua(L, static_cast<T*>(lua_touserdata(L, 1)));
        return 1;
    });
    lua_pushlightuserdata(L, object);
    return lua_pcall(L, 1, 1, 0) == LUA_OK;
}
} // namespace LuaGalaxyClasses
