#pragma once

#include "lua/LuaGameBindings.h"

// The program's classes and modules of the scripts, in the order the game's
// Lua state registers them, and the name generator started once the script
// modules ran. One object for the program's life, handed to Lua::Init.
namespace LuaBindings {

class Program final : public Lua::GameBindings {
public:
    // "Engine".
    void RegisterStartupModules(lua_State* L) const override;
    void RegisterClasses(lua_State* L) const override;
    // "Lang", "Economy" and "Input".
    void RegisterFirstModules(lua_State* L) const override;
    void RegisterModules(lua_State* L) const override;
    // The star-system population's name generator.
    void StartServices() const override;
    void StopServices(lua_State* L) const override;
};

} // namespace LuaBindings
