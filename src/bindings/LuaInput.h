#pragma once

#include <lua.hpp>

// The scripts' module "Input": binding pages, actions and axes with their
// default bindings, input frames, callbacks, key names, mouse and joystick
// options, over the program's input manager (Cv::input).
namespace LuaInput {

void Register(lua_State* L);
// Disconnects every Lua callback; called before the Lua state closes.
void Uninit(lua_State* L);

} // namespace LuaInput
