#pragma once

#include <lua.hpp>

// The UI module classes the scripts create under "CvGui.Modules"; each
// registration runs once from the UI's Lua initialisation, main thread only.
namespace CvGui::Modules {

void RegisterRadarWidget(lua_State* L);
void RegisterImage(lua_State* L);
void RegisterFace(lua_State* L);

// Gives the class table of a registered class a "__call" that constructs an
// object, so that scripts write CvGui.Modules.RadarWidget().
void SetConstructor(lua_State* L, const char* type, lua_CFunction constructor);

// The adapters' error for assigning an attribute that has no setter.
int ReadOnly(lua_State* L, const char* property);

} // namespace CvGui::Modules
