#pragma once

#include <lua.hpp>

#include "app/InputBindings.h"

// The plain Lua tables through which bindings cross into scripts, shared by
// the Input module and the UI's binding capture:
//   key binding   {key = k} | {joystick = j, button = b} |
//                 {joystick = j, hat = h, dir = d} | {mouse = m}
//   key chord     {enabled = bool, activator = kb, modifier1 = kb, modifier2 = kb}
//   joystick axis {joystick = j, axis = a, direction = 1 | -1}, nil for none
namespace LuaInputForms {

// Sets t[field] to the binding's table; leaves it unset for no binding.
void SetKeyBindingField(lua_State* L, int tableIndex, const char* field,
                        const InputBindings::KeyBinding& binding);
// Anything but a table is no binding; a table missing a field its kind needs
// raises the integer argument error.
InputBindings::KeyBinding PullKeyBinding(lua_State* L, int index);

void PushKeyChord(lua_State* L, const InputBindings::KeyChord& chord);
// Anything but a table is the empty chord; the run-time state starts clear.
InputBindings::KeyChord PullKeyChord(lua_State* L, int index);

// Pushes nil for no axis.
void PushJoyAxis(lua_State* L, const InputBindings::JoyAxis& axis);
InputBindings::JoyAxis PullJoyAxis(lua_State* L, int index);

} // namespace LuaInputForms
