/*
 * Hooks object construction into the classes' Lua method tables and raises the error for assigning
 * a property without a setter.
 */
#include "ui/modules/UiModules.h"

#include "lua/LuaMetaType.h"

namespace CvGui::Modules {

void SetConstructor(lua_State* L, const char* type, lua_CFunction constructor) {
    const int top = lua_gettop(L);
    if (LuaMetaType::GetMetatableFromName(L, type)) {
        lua_getfield(L, -1, "methods");
        lua_newtable(L);
        lua_pushcfunction(L, constructor);
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -2);
    }
    // Whether or not the type was found, the caller's stack ends at its old height.
    lua_settop(L, top);
}

int ReadOnly(lua_State* L, const char* property) {
    return luaL_error(L, "Attempt to call undefined setter for property %s", property);
}

} // namespace CvGui::Modules
