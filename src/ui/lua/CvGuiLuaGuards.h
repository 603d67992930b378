#pragma once

// Checks that the functions of the Lua class "CvGui" make before an ImGui
// call that would otherwise abort the program (Dear ImGui 1.86 asserts on
// misuse). Each raises a Lua error naming the function and what is wrong;
// none leaves a C++ object alive on the caller's frame.

#include <imgui.h>
#include <lua.hpp>

#include "lua/LuaRights.h"

struct ImGuiTable;

namespace CvGui::LuaGuards {

// The current window; a Lua error outside a UI frame. Without a function
// name, the name the script called the function by.
void CheckInWindow(lua_State* L, const char* function);

// A function that works in the current window, checked first.
template <lua_CFunction Function>
int InWindow(lua_State* L) {
    CheckInWindow(L, nullptr);
    return Function(L);
}
template <LuaRights::AskerFunction Function>
int InWindow(LuaRights::Asker L) {
    CheckInWindow(L, nullptr);
    return Function(L);
}

// A label whose ID is not the window's own: an empty label at a window's
// root (outside any PushID) has none.
void CheckLabel(lua_State* L, const char* function, const char* label);

// A printf format for one number: at most one conversion, for a float
// (f, e, g, a) or an integer (d, i, u, x, o), without length modifiers and
// with short widths; "%%" stands for itself.
void CheckNumberFormat(lua_State* L, const char* function, const char* format, bool isFloat);

// Slider bounds ImGui accepts: finite, not inverted, inside half the type's range.
void CheckSliderBounds(lua_State* L, const char* function, float min, float max);
void CheckSliderBounds(lua_State* L, const char* function, lua_Integer min, lua_Integer max);

// What in a style ImGui would abort on at the next frame or when a window
// scrolls, or nullptr for a style it takes.
const char* StyleProblem(const ImGuiStyle& style);

// The current table, which must belong to the current window.
ImGuiTable* CheckTable(lua_State* L, const char* function);

} // namespace CvGui::LuaGuards
