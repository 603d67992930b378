#pragma once

#include "lua/LuaRef.h"
#include "ui/UiGame.h"

#include <imgui.h>
#include <lua.hpp>

#include <string>

// The scripts' side of the UI: the named handlers the engine calls each
// frame, the UI event queue and the themes.
namespace CvGui {

namespace Lua {
// Sets up the scripts' UI with the game's parts of it.
void Init(const UiGame& game);
void Uninit();
// Applies the theme table at the top of the stack to the style; a theme
// value of the wrong type leaves the style as it was and is reported.
void ApplyStyle(lua_State* L, ImGuiStyle* style);
// Defines the class "CvGui" with its functions, the game's among them, and
// attributes.
void RegisterBindings(lua_State* L, const UiGame& game);
// Adds "GetImguiStack" and "CleanupImguiStack" to the "CvGui" table.
void RegisterStackHelpers(lua_State* L);
} // namespace Lua

// Runs handlers[name](delta) when the scripts set it. ImGui is left balanced
// even when the handler was not.
void RunHandler(double delta, const std::string& name);
void EmitEvents();
LuaRef GetHandlers();
LuaRef GetEventQueue();
void LoadThemeFromDisk(const std::string& name);
void LoadTheme(ImGuiStyle* style, const std::string& name);

} // namespace CvGui
