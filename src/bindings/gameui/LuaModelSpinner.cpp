// The Lua class "CvGui.Modules.ModelSpinner".

#include "bindings/gameui/GameUiServices.h"
#include "game/ui/ModelSpinner.h"
#include "graphics/Graphics.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector2.h"
#include "scenegraph/ModelSkin.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/modules/UiModules.h"

using CvGui::ModelSpinner;

// RegisterModelSpinner creates the class and attaches its constructor under this one string.
template <>
const char* LuaObject<ModelSpinner>::s_type = "CvGui.Modules.ModelSpinner";
template <>
const char* LuaObject<ModelSpinner>::s_inherit = nullptr;

namespace {

// Reads argument 1, which holds the spinner for the methods and the attribute functions alike.
ModelSpinner* SpinnerSelf(lua_State* L) {
    return LuaObject<ModelSpinner>::CheckFromLua(L, 1);
}

int l_spinner_new(lua_State* L) {
    // luaL_error does not return, so the constructor below is reached only with a renderer to hand
    // it.
    if (!Cv::renderer)
        return luaL_error(L, "ModelSpinner: no renderer to draw models with");
    LuaObject<ModelSpinner>::PushToLua(L, new ModelSpinner(Cv::renderer));
    return 1;
}

// Any size is taken: one the spinner cannot draw at (not at least 1 by 1,
// not finite, too large) leaves it undrawn, never handed to ImGui.
int l_set_size(lua_State* L) {
    const vector2d size = *LuaVector2::CheckFromLua(L, 2);
    SpinnerSelf(L)->SetSize(ImVec2(float(size.x), float(size.y)));
    return 0;
}

// The skin is a "SceneGraph.ModelSkin"; nil gives the default skin.
int l_set_model(lua_State* L) {
    ModelSpinner* spinner = SpinnerSelf(L);
    const char* name = luaL_checkstring(L, 2);
    const SceneGraph::ModelSkin* skin = nullptr;
    if (!lua_isnoneornil(L, 3)) {
        // An object that fails the cast raises an argument error instead of quietly passing for
        // nil and getting the default skin.
        skin = dynamic_cast<const SceneGraph::ModelSkin*>(
            LuaObjectBase::CheckFromLua(L, 3, "SceneGraph.ModelSkin"));
        if (!skin)
            return luaL_argerror(L, 3, "SceneGraph.ModelSkin expected");
    }
    // Scripts count patterns from 1 and the model from 0: 3 becomes index 2, and nil or a missing
    // argument gives index 0. Values outside 1 to 0x7fffffff become 0xffffffff, because narrowing
    // them directly could land on a real pattern: a 64-bit 0x100000001 would turn into index 0.
    const lua_Integer pattern = lua_isnoneornil(L, 4) ? 1 : luaL_checkinteger(L, 4);
    // Out-of-range patterns are ignored by the model.
    const unsigned index = pattern >= 1 && pattern <= 0x7fffffff ? unsigned(pattern - 1) : 0xffffffffu;
    // Constructed on the first call and shared by the later ones.
    static const SceneGraph::ModelSkin defaultSkin;
    spinner->SetModel(name, skin ? *skin : defaultSkin, index);
    return 0;
}

int l_get_tag_pos(lua_State* L) {
    ModelSpinner* spinner = SpinnerSelf(L);
    CvGui::LuaArgs::PushVec2(L, spinner->GetTagPos(luaL_checkstring(L, 2)));
    return 1;
}

int l_spinner_draw(lua_State* L) {
    SpinnerSelf(L)->Draw();
    return 0;
}

int attr_spinner_size(lua_State* L) {
    ModelSpinner* spinner = SpinnerSelf(L);
    // One function serves reads and writes: a value at index 2 means the script is assigning.
    if (lua_gettop(L) >= 2)
        return CvGui::Modules::ReadOnly(L, "size");
    CvGui::LuaArgs::PushVec2(L, spinner->GetSize());
    return 1;
}

int attr_spinning(lua_State* L) {
    ModelSpinner* spinner = SpinnerSelf(L);
    // The value is judged by Lua's truth rule, so assigning 0 turns spinning on; only false and
    // nil turn it off.
    if (lua_gettop(L) >= 2) {
        spinner->spinning = lua_toboolean(L, 2);
        return 0;
    }
    lua_pushboolean(L, spinner->spinning);
    return 1;
}

} // namespace

void CvGui::GameUi::RegisterModelSpinner(lua_State* L) {
    static const luaL_Reg methods[] = {
        {"setSize", l_set_size},  {"setModel", l_set_model}, {"getTagPos", l_get_tag_pos},
        {"draw", l_spinner_draw}, {nullptr, nullptr},
    };
    static const luaL_Reg attributes[] = {
        {"size", attr_spinner_size}, {"spinning", attr_spinning}, {nullptr, nullptr}};
    // The height is restored at the end, so nothing the registration pushes stays on the caller's
    // stack.
    const int top = lua_gettop(L);
    LuaObjectBase::CreateClass(LuaObject<ModelSpinner>::s_type, nullptr, methods, attributes, nullptr);
    Modules::SetConstructor(L, LuaObject<ModelSpinner>::s_type, l_spinner_new);
    lua_settop(L, top);
}
