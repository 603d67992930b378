#pragma once

#include <lua.hpp>

// The script class "GunManager": a ship's weapon mounts, weapons and weapon
// groups, reached with Body:GetComponent("GunManager"). Wrappers are made by
// the component's Lua interface and do not own the component.
namespace LuaGunManager {

// Builds the class in the game's state at its start-up.
void Register(lua_State* L);

} // namespace LuaGunManager
