// The Lua class "CvGui": its functions (by family), attributes and flag
// builders. The functions take no object: argument 1 is their first
// parameter, whether called on the class table or on the UI instance.

#include <vector>

#include <imgui.h>

#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"
#include "ui/LuaFlags.h"
#include "ui/lua/CvGuiLuaFamilies.h"

template <>
const char* LuaObject<CvGui::Instance>::s_type = "CvGui";
template <>
const char* LuaObject<CvGui::Instance>::s_inherit = nullptr;

namespace CvGui {
namespace {

// Attributes; each ignores the object.

int PushRef(lua_State* L, const LuaRef& ref) {
    if (ref.IsValid())
        ref.PushCopyToStack();
    else
        lua_pushnil(L);
    return 1;
}

int attr_handlers(lua_State* L) {
    return PushRef(L, GetHandlers());
}

// The queue is the interface's own; a mod's code gets its view.
int attr_event_queue(LuaRights::Asker L) {
    PushRef(L, GetEventQueue());
    LuaRights::HandOutToCaller(L, "Engine.cvgui.event_queue");
    return 1;
}

// The window's size as the UI frame sees it (the platform layer copies it
// from the window every frame).
int attr_screen_width(lua_State* L) {
    lua_pushinteger(L, ImGui::GetCurrentContext() ? lua_Integer(ImGui::GetIO().DisplaySize.x) : 0);
    return 1;
}

int attr_screen_height(lua_State* L) {
    lua_pushinteger(L, ImGui::GetCurrentContext() ? lua_Integer(ImGui::GetIO().DisplaySize.y) : 0);
    return 1;
}

template <bool ImGuiIO::*Key>
int attr_key(lua_State* L) {
    lua_pushboolean(L, ImGui::GetCurrentContext() && ImGui::GetIO().*Key);
    return 1;
}

int attr_key_none(lua_State* L) {
    const bool any = ImGui::GetCurrentContext() &&
                     (ImGui::GetIO().KeyCtrl || ImGui::GetIO().KeyShift || ImGui::GetIO().KeyAlt);
    lua_pushboolean(L, !any);
    return 1;
}

// Flag builders: a table of names to one integer, in the scripts' values.
template <typename T, LuaFlags<T>& Table>
int FlagBuilder(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, lua_Integer(Table.LookupFlagsTable(L, 1)));
    return 1;
}

const luaL_Reg flagBuilders[] = {
    {"ButtonFlags", FlagBuilder<ImGuiButtonFlags, imguiButtonFlags>},
    {"ChildFlags", FlagBuilder<int, imguiChildWindowFlags>},
    {"ColorEditFlags", FlagBuilder<ImGuiColorEditFlags, imguiColorEditFlags>},
    {"ComboFlags", FlagBuilder<ImGuiComboFlags, imguiComboFlags>},
    {"FocusedFlags", FlagBuilder<ImGuiFocusedFlags, imguiFocusedFlags>},
    {"HoveredFlags", FlagBuilder<ImGuiHoveredFlags, imguiHoveredFlags>},
    {"InputTextFlags", FlagBuilder<ImGuiInputTextFlags, imguiInputTextFlags>},
    {"SelectableFlags", FlagBuilder<ImGuiSelectableFlags, imguiSelectableFlags>},
    {"TableBgTargetFlags", FlagBuilder<ImGuiTableBgTarget, imguiTableBgTargetFlags>},
    {"TableColumnFlags", FlagBuilder<ImGuiTableColumnFlags, imguiTableColumnFlags>},
    {"TableFlags", FlagBuilder<ImGuiTableFlags, imguiTableFlags>},
    {"TreeNodeFlags", FlagBuilder<ImGuiTreeNodeFlags, imguiTreeNodeFlags>},
    {"WindowFlags", FlagBuilder<ImGuiWindowFlags, imguiWindowFlags>},
    {nullptr, nullptr},
};

} // namespace
} // namespace CvGui

namespace CvGui::Lua {

void RegisterBindings(lua_State* L, const UiGame& game) {
    std::vector<const luaL_Reg*> families = {LuaFamilies::windowFunctions,
                                             LuaFamilies::widgetFunctions,
                                             LuaFamilies::containerFunctions,
                                             LuaFamilies::drawingFunctions,
                                             LuaFamilies::stateFunctions,
                                             LuaFamilies::captureFunctions,
                                             flagBuilders};
    for (const luaL_Reg* family : game.FunctionFamilies())
        families.push_back(family);
    std::vector<luaL_Reg> functions;
    for (const luaL_Reg* family : families)
        for (const luaL_Reg* f = family; f->name; ++f)
            functions.push_back(*f);
    functions.push_back({nullptr, nullptr});
    static const luaL_Reg attributes[] = {
        {"handlers", attr_handlers},
        {"event_queue", LuaRights::Asking<attr_event_queue>},
        {"screen_width", attr_screen_width},
        {"screen_height", attr_screen_height},
        {"key_ctrl", attr_key<&ImGuiIO::KeyCtrl>},
        {"key_shift", attr_key<&ImGuiIO::KeyShift>},
        {"key_alt", attr_key<&ImGuiIO::KeyAlt>},
        {"key_none", attr_key_none},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    LuaObjectBase::CreateClass("CvGui", nullptr, functions.data(), attributes, nullptr);
    lua_settop(L, top);
}

} // namespace CvGui::Lua
