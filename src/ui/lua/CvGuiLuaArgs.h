#pragma once

// The argument and result conventions shared by the functions of the Lua
// class "CvGui": value types to ImGui types and back, optional arguments,
// textures, and range checks on numbers that reach ImGui.

#include <imgui.h>
#include <lua.hpp>

#include "lua/LuaRights.h"

#include <string>

namespace Graphics {
class Texture;
}

namespace CvGui::LuaArgs {

// An argument counts as present when the stack holds it and it is not nil.
inline bool IsPresent(lua_State* L, int index) {
    return lua_gettop(L) >= index && !lua_isnil(L, index);
}

// A script's text that ImGui will show, cut to the bound of a drawn text
// (ui/DrawnText.h; the cut copy replaces the argument): the characters the
// current font lacks are noted, so that the next frame's font can add them.
// The string stays alive while the Lua stack holds it. Asks who calls: the
// glyphs a mod asks for are built within the mods' budget.
const char* CheckText(LuaRights::Asker L, int index, size_t* length = nullptr);
// The same for item i of the table at the stack index `table`; nullptr when
// it is no string. A cut copy is kept alive in the table at `keep`, which
// the caller makes for the call.
const char* TableText(LuaRights::Asker L, int table, int i, int keep, size_t* length = nullptr);

// Pushes a boolean; answers the number of results pushed.
inline int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
}

// The window flags a script passes at index (none when absent).
ImGuiWindowFlags WindowFlags(lua_State* L, int index);

// Coordinates, sizes and the other measures a script hands to ImGui: finite
// once narrowed to single precision and within +-kCoordinateLimit, so that
// ImGui's sums of them stay finite (a clip rectangle of NaN aborts ImGui,
// and one of infinities reaches the renderer's scissor). Else the argument
// error "number within +-1e8 expected, got <value>" (a Vector2 whose
// components are).
inline constexpr double kCoordinateLimit = 1e8;
float CheckCoordinate(lua_State* L, int index);
ImVec2 CheckVec2(lua_State* L, int index);
ImVec2 OptVec2(lua_State* L, int index, ImVec2 defaultValue);
// A number finite once narrowed to single precision (a widget's value, whose
// bounds have checks of their own), else the argument error.
float CheckFinite(lua_State* L, int index);
void PushVec2(lua_State* L, ImVec2 v);

// A "Color" as ImGui's floats (bytes / 255).
ImVec4 CheckColor(lua_State* L, int index);
// With the style's global alpha (ImGui::GetColorU32).
ImU32 CheckColorU32(lua_State* L, int index);
// Without it (ImGui::ColorConvertFloat4ToU32).
ImU32 CheckColorU32NoAlpha(lua_State* L, int index);
void PushColor(lua_State* L, const ImVec4& color);

// CheckCoordinate when present.
float OptNumber(lua_State* L, int index, float defaultValue);
lua_Integer OptInteger(lua_State* L, int index, lua_Integer defaultValue);

// Textures reach scripts as values of a kind of their own, which only
// PushTexture makes, so that no other value (a light userdata, an engine
// object) is ever drawn as a texture. One value per texture while it lives;
// it keeps its texture's owner alive.
// Pushes the texture's value; owner is the stack index of the value that
// keeps the texture alive (0: it lives as long as the UI instance).
void PushTexture(lua_State* L, Graphics::Texture* texture, int owner);
// The texture of the texture value at index, or null for any other value.
ImTextureID TestTexture(lua_State* L, int index);
// The same, else the argument error "texture expected, got <type>". ImGui
// draws a frame after its scripts ran, so the value (and with it the
// texture) is kept until the next frame's first texture argument.
ImTextureID CheckTexture(lua_State* L, int index);

// An integer in [min, max], else the Lua error "<what> <n> is out of range".
int CheckIntegerInRange(lua_State* L, int index, const char* what, lua_Integer min, lua_Integer max);

// A style colour index of the scripts' numbering that this ImGui knows,
// else a Lua error naming it.
ImGuiCol CheckStyleColor(lua_State* L, int index);

// A host path a script names (absolute, or relative to the data folder) when
// it lies inside the data folder after normalising, else the empty string:
// scripts' host paths must not reach the rest of the machine.
std::string PathInDataFolder(const std::string& path);

} // namespace CvGui::LuaArgs
