#pragma once

#include <lua.hpp>

// What the libraries above the Lua runtime add to the game's state, which
// itself knows no body, ship or view: their classes and modules, registered
// at fixed points of the state's start-up, and the services started once the
// script modules ran. The program's set is the bindings library's; tests
// give their own. Held by the LuaManager for its lifetime; main thread only.
namespace Lua {

class GameBindings {
public:
    virtual ~GameBindings() = default;
    // Lua::Init: after the value types, before "libs/autoload.lua" runs.
    virtual void RegisterStartupModules(lua_State* L) const = 0;
    // Lua::InitModules: the classes, after "PropertyMap".
    virtual void RegisterClasses(lua_State* L) const = 0;
    // Lua::InitModules: modules after "Constants", before "FileSystem".
    virtual void RegisterFirstModules(lua_State* L) const = 0;
    // Lua::InitModules: modules after "FileSystem", before the scripts run.
    virtual void RegisterModules(lua_State* L) const = 0;
    // Lua::InitModules, once the script modules ran.
    virtual void StartServices() const = 0;
    // Lua::UninitModules, after the event queue is released: undoes what
    // the modules and StartServices hold.
    virtual void StopServices(lua_State* L) const = 0;
};

} // namespace Lua
