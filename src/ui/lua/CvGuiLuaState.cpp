// The functions of the Lua class "CvGui" that ask ImGui about items, windows,
// the mouse and the keyboard, reach the input manager's mouse state, and give
// scripts the data folder's path (the game's own scripts the user folder's
// too) and SVG textures.

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/InputManager.h"
#include "core/FileSystem.h"
#include "lua/LuaRights.h"
#include "ui/Instance.h"
#include "ui/LuaFlags.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/lua/CvGuiLuaFamilies.h"
#include "ui/lua/CvGuiLuaGuards.h"

using namespace CvGui;
using namespace CvGui::LuaArgs;
using namespace CvGui::LuaGuards;

namespace {

// ImGui's mouse buttons 0 to 4; ImGui asserts on anything else.
ImGuiMouseButton CheckMouseButton(lua_State* L, int index) {
    return CheckIntegerInRange(L, index, "mouse button", 0, ImGuiMouseButton_COUNT - 1);
}

// Outside a frame ImGui has no current state to answer from.
void CheckInFrame(lua_State* L) {
    if (!ImGui::GetCurrentContext() || !ImGui::GetCurrentContext()->WithinFrameScope)
        luaL_error(L, "no UI frame is running");
}

template <lua_CFunction Function>
int InFrame(lua_State* L) {
    CheckInFrame(L);
    return Function(L);
}

int l_is_item_hovered(lua_State* L) {
    const ImGuiHoveredFlags flags = imguiHoveredFlags.ToNative(imguiHoveredFlags.CheckFlags(L, 1, 0));
    return PushBool(L, ImGui::IsItemHovered(flags));
}

int l_is_item_active(lua_State* L) {
    return PushBool(L, ImGui::IsItemActive());
}

int l_is_item_activated(lua_State* L) {
    return PushBool(L, ImGui::IsItemActivated());
}

int l_is_item_deactivated(lua_State* L) {
    return PushBool(L, ImGui::IsItemDeactivated());
}

int l_is_item_clicked(lua_State* L) {
    return PushBool(L, ImGui::IsItemClicked(CheckMouseButton(L, 1)));
}

int l_is_any_item_active(lua_State* L) {
    return PushBool(L, ImGui::IsAnyItemActive());
}

int l_get_item_rect(lua_State* L) {
    PushVec2(L, ImGui::GetItemRectMin());
    PushVec2(L, ImGui::GetItemRectMax());
    return 2;
}

int l_is_window_hovered(lua_State* L) {
    const ImGuiHoveredFlags flags = imguiHoveredFlags.ToNative(imguiHoveredFlags.CheckFlags(L, 1, 0));
    // ImGui asserts on these: they are for items only.
    if (flags & (ImGuiHoveredFlags_AllowWhenOverlapped | ImGuiHoveredFlags_AllowWhenDisabled))
        return luaL_error(L,
                          "IsWindowHovered: AllowWhenOverlapped and AllowWhenDisabled apply to items only");
    return PushBool(L, ImGui::IsWindowHovered(flags));
}

int l_is_window_focused(lua_State* L) {
    const ImGuiFocusedFlags flags = imguiFocusedFlags.ToNative(imguiFocusedFlags.CheckFlags(L, 1, 0));
    return PushBool(L, ImGui::IsWindowFocused(flags));
}

int l_want_text_input(lua_State* L) {
    return PushBool(L, ImGui::GetIO().WantTextInput);
}

int l_get_time(lua_State* L) {
    lua_pushnumber(L, ImGui::GetTime());
    return 1;
}

int l_get_mouse_pos(lua_State* L) {
    PushVec2(L, ImGui::GetMousePos());
    return 1;
}

int l_get_mouse_wheel(lua_State* L) {
    lua_pushnumber(L, ImGui::GetIO().MouseWheel);
    return 1;
}

int l_get_mouse_clicked_pos(lua_State* L) {
    PushVec2(L, ImGui::GetIO().MouseClickedPos[CheckMouseButton(L, 1)]);
    return 1;
}

template <bool (*Query)(ImGuiMouseButton)>
int MouseQuery(lua_State* L) {
    return PushBool(L, Query(CheckMouseButton(L, 1)));
}

bool MouseClickedOnce(ImGuiMouseButton button) {
    return ImGui::IsMouseClicked(button, false);
}

int l_is_mouse_hovering_rect(lua_State* L) {
    const ImVec2 min = CheckVec2(L, 1);
    const ImVec2 max = CheckVec2(L, 2);
    return PushBool(L, ImGui::IsMouseHoveringRect(min, max, lua_toboolean(L, 3)));
}

// Keys reach this ImGui as SDL scancodes in its key array; a keycode that no
// key of this keyboard gives is never released.
int l_is_key_released(lua_State* L) {
    const SDL_Keycode key = SDL_Keycode(luaL_checkinteger(L, 1));
    const int scancode = SDL_GetScancodeFromKey(key);
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= int(IM_ARRAYSIZE(ImGuiIO::KeysDown)))
        return PushBool(L, false);
    return PushBool(L, ImGui::IsKeyReleased(scancode));
}

int l_capture_mouse_from_app(lua_State* L) {
    luaL_checkany(L, 1);
    ImGui::CaptureMouseFromApp(lua_toboolean(L, 1));
    return 0;
}

int l_clear_mouse(lua_State*) {
    if (Cv::input)
        Cv::input->ClearMouse();
    return 0;
}

int l_set_mouse_button_state(lua_State* L) {
    const int button = CheckIntegerInRange(L, 1, "mouse button", 0, 5);
    luaL_checkany(L, 2);
    if (Cv::input)
        Cv::input->mouseButton[size_t(button)] =
            lua_toboolean(L, 2) ? Input::Manager::Pressed : Input::Manager::Up;
    return 0;
}

int l_data_dir_path(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = int(lua_rawlen(L, 1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, "DataDirPath: component %d is not a string", i);
        lua_pop(L, 1);
    }
    std::string path = FileSystem::GetDataDir();
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        path = FileSystem::JoinPath(path, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

// The game's own scripts only: a mod has no use for the user folder's host
// path (it reaches its files as "user://..."), and knowing it could aim a
// setting or a message at the player's files.
int l_user_dir_path(lua_State* L) {
    const std::string path = FileSystem::GetUserDir();
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

// Scripts' SVG textures: no side above this (the renderer refuses larger
// textures, and the rasteriser would allocate the whole image first).
constexpr lua_Integer MaxSvgTextureSize = 4096;

// The texture, or null when the path is refused or no renderer is there.
Graphics::Texture* LoadSvgTexture(const char* path, int width, int height) {
    const std::string full = LuaArgs::PathInDataFolder(path);
    if (full.empty() || !Cv::gui || !Cv::gui->GetRenderer() || !Cv::gui->GetTasks())
        return nullptr;
    return LoadTextureFromSVG(Cv::gui->GetRenderer(), Cv::gui->GetTasks(), full, width, height);
}

int l_load_texture_from_svg(lua_State* L) {
    const char* path = luaL_checkstring(L, 2);
    const int width = int(std::clamp(luaL_checkinteger(L, 3), lua_Integer(1), MaxSvgTextureSize));
    const int height = int(std::clamp(luaL_checkinteger(L, 4), lua_Integer(1), MaxSvgTextureSize));
    Graphics::Texture* texture = LoadSvgTexture(path, width, height);
    if (!texture)
        return luaL_error(L, "LoadTextureFromSVG: error loading file %s", path);
    LuaArgs::PushTexture(L, texture, 0);
    return 1;
}

} // namespace

namespace CvGui::LuaFamilies {

const luaL_Reg stateFunctions[] = {
    {"IsItemHovered", InWindow<l_is_item_hovered>},
    {"IsItemActive", InWindow<l_is_item_active>},
    {"IsItemActivated", InWindow<l_is_item_activated>},
    {"IsItemDeactivated", InWindow<l_is_item_deactivated>},
    {"IsItemClicked", InWindow<l_is_item_clicked>},
    {"IsAnyItemActive", InFrame<l_is_any_item_active>},
    {"GetItemRect", InWindow<l_get_item_rect>},
    {"IsWindowHovered", InWindow<l_is_window_hovered>},
    {"IsWindowFocused", InWindow<l_is_window_focused>},
    {"WantTextInput", InFrame<l_want_text_input>},
    {"GetTime", InFrame<l_get_time>},
    {"GetMousePos", InFrame<l_get_mouse_pos>},
    {"GetMouseWheel", InFrame<l_get_mouse_wheel>},
    {"GetMouseClickedPos", InFrame<l_get_mouse_clicked_pos>},
    {"IsMouseClicked", InFrame<MouseQuery<MouseClickedOnce>>},
    {"IsMouseDoubleClicked", InFrame<MouseQuery<ImGui::IsMouseDoubleClicked>>},
    {"IsMouseDown", InFrame<MouseQuery<ImGui::IsMouseDown>>},
    {"IsMouseReleased", InFrame<MouseQuery<ImGui::IsMouseReleased>>},
    {"IsMouseHoveringRect", InFrame<l_is_mouse_hovering_rect>},
    {"IsKeyReleased", InFrame<l_is_key_released>},
    {"CaptureMouseFromApp", InFrame<l_capture_mouse_from_app>},
    {"ClearMouse", l_clear_mouse},
    {"SetMouseButtonState", l_set_mouse_button_state},
    {"DataDirPath", l_data_dir_path},
    {"UserDirPath", LuaRights::Asking<LuaRights::GameOnly<l_user_dir_path>>},
    {"LoadTextureFromSVG", l_load_texture_from_svg},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
