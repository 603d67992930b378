// The Lua class "CvGui.Modules.RadarWidget".

#include "lua/LuaObject.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/modules/RadarWidget.h"
#include "ui/modules/UiModules.h"

using CvGui::RadarWidget;

// Gives Lua scripts the RadarWidget class with a constructor, a Draw method and attributes. Every
// handler except the constructor takes its object from argument 1 through RadarSelf. In an
// attribute handler a second argument means a write, and without one the value is pushed and
// returned.
template <>
const char* LuaObject<RadarWidget>::s_type = "CvGui.Modules.RadarWidget";
template <>
const char* LuaObject<RadarWidget>::s_inherit = nullptr;

namespace {

RadarWidget* RadarSelf(lua_State* L) {
    return LuaObject<RadarWidget>::CheckFromLua(L, 1);
}

int l_radar_new(lua_State* L) {
    LuaObject<RadarWidget>::PushToLua(L, new RadarWidget());
    return 1;
}

int l_radar_draw(lua_State* L) {
    RadarSelf(L)->Draw();
    return 0;
}

// Attributes are called with the object to read and with a value to write.
int attr_radar_size(lua_State* L) {
    RadarWidget* radar = RadarSelf(L);
    if (lua_gettop(L) >= 2) {
        radar->SetSize(CvGui::LuaArgs::CheckVec2(L, 2));
        return 0;
    }
    CvGui::LuaArgs::PushVec2(L, radar->GetSize());
    return 1;
}

// One body serves the plain float members. A Lua C function gets no extra parameter to say which
// field is meant, so the member pointer is a template argument and each field has its own
// function.
template <float RadarWidget::*Field>
int attr_number(lua_State* L) {
    RadarWidget* radar = RadarSelf(L);
    if (lua_gettop(L) >= 2) {
        // Narrowed to float, so 0.1 reads back as about 0.1000000015 where Lua numbers are
        // doubles.
        radar->*Field = float(luaL_checknumber(L, 2));
        return 0;
    }
    lua_pushnumber(L, radar->*Field);
    return 1;
}

int attr_radius(lua_State* L) {
    RadarWidget* radar = RadarSelf(L);
    // An explicit nil also counts as a second argument, so it is treated as a write.
    if (lua_gettop(L) >= 2)
        return CvGui::Modules::ReadOnly(L, "radius");
    CvGui::LuaArgs::PushVec2(L, radar->GetRadius());
    return 1;
}

int attr_center(lua_State* L) {
    RadarWidget* radar = RadarSelf(L);
    if (lua_gettop(L) >= 2)
        return CvGui::Modules::ReadOnly(L, "center");
    CvGui::LuaArgs::PushVec2(L, radar->GetCenter());
    return 1;
}

} // namespace

void CvGui::Modules::RegisterRadarWidget(lua_State* L) {
    static const luaL_Reg methods[] = {{"Draw", l_radar_draw}, {nullptr, nullptr}};
    static const luaL_Reg attributes[] = {
        {"size", attr_radar_size},
        {"zoom", attr_number<&RadarWidget::zoom>},
        {"maxZoom", attr_number<&RadarWidget::maxZoom>},
        {"minZoom", attr_number<&RadarWidget::minZoom>},
        {"radius", attr_radius},
        {"center", attr_center},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    LuaObjectBase::CreateClass(LuaObject<RadarWidget>::s_type, nullptr, methods, attributes, nullptr);
    // Follows CreateClass because it refers to the class by its type name.
    SetConstructor(L, LuaObject<RadarWidget>::s_type, l_radar_new);
    lua_settop(L, top);
}
