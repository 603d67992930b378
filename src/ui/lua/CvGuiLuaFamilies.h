#pragma once

#include <lua.hpp>

// The function families of the Lua class "CvGui", each a null-terminated
// table; the class registration joins them.
namespace CvGui::LuaFamilies {

extern const luaL_Reg windowFunctions[];
extern const luaL_Reg widgetFunctions[];
extern const luaL_Reg containerFunctions[];
extern const luaL_Reg drawingFunctions[];
extern const luaL_Reg stateFunctions[];
extern const luaL_Reg captureFunctions[];

} // namespace CvGui::LuaFamilies
