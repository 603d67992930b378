#pragma once

#include <lua.hpp>

#include <vector>

// What the game adds to the scripts' UI, which itself knows no body, ship or
// model: functions of the class "CvGui" that read the running game, and the
// module classes that draw the game's objects. The UI's Lua initialisation
// asks for them once, on the main thread.
namespace CvGui {

class UiGame {
public:
    virtual ~UiGame() = default;
    // Null-terminated function tables joined into the class "CvGui".
    virtual std::vector<const luaL_Reg*> FunctionFamilies() const = 0;
    // Registers the game's module classes under "CvGui.Modules".
    virtual void RegisterModules(lua_State* L) const = 0;
};

} // namespace CvGui
