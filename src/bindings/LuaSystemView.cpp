/*
 * Lets Lua scripts drive the system map: its display and selection modes, selected object,
 * viewpoint, colours, clock and transfer planner. Each method checks its first argument as the
 * view and then forwards to the view, to its map, or to its planner, which may be absent. Map
 * objects go out as tables with type, base and ref, and come back in SetSelectedObject as three
 * separate arguments. Modes and colours are named by strings that EnumStrings translates.
 * GetProjectedGrouped carries the most data, turning the map's projected objects into groups with
 * flags for the player and its targets.
 */
#include "bindings/LuaSystemView.h"

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaGalaxyClasses.h"
#include "core/EnumStrings.h"
#include "core/Log.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/views/SystemView.h"
#include "lua/LuaColor.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"
#include "ship/Player.h"
#include "ship/TransferPlanner.h"
#include "world/Body.h"

#include <cmath>
#include <cstring>

template <>
const char* LuaObject<SystemView>::s_type = "SystemView";
template <>
const char* LuaObject<SystemView>::s_inherit = nullptr;

namespace {

SystemView* CheckSystemView(lua_State* L) {
    return LuaObject<SystemView>::CheckFromLua(L, 1);
}

// Leaves one new table on the stack. An object of type NONE gets only the type field, so scripts
// must look at type before they read base or ref.
void PushProjectable(lua_State* L, const Projectable& p) {
    lua_newtable(L);
    lua_pushinteger(L, p.type);
    lua_setfield(L, -2, "type");
    if (p.type == Projectable::NONE)
        return;
    lua_pushinteger(L, p.base);
    lua_setfield(L, -2, "base");
    // The base tells which class ref points to: SystemBody for SYSTEMBODY, Body for the others.
    // Reading it under the wrong base would treat one class as the other.
    if (!p.ref)
        lua_pushnil(L);
    else if (p.base == Projectable::SYSTEMBODY)
        LuaObject<SystemBody>::PushToLua(L, const_cast<SystemBody*>(p.GetSystemBody()));
    else
        LuaObject<Body>::PushToLua(L, p.GetBody());
    lua_setfield(L, -2, "ref");
}

int l_get_system(lua_State* L) {
    StarSystem* system = CheckSystemView(L)->GetMap().GetSystem();
    // A map without a system is an ordinary state and gives nil. The -1 below is for a failed
    // push, which the RaisePushedError wrapper handles.
    if (!system) {
        lua_pushnil(L);
        return 1;
    }
    return LuaGalaxyClasses::PushProtected(L, system) ? 1 : -1;
}

int l_get_display_mode(lua_State* L) {
    const char* name = EnumStrings::GetString("SystemViewMode", CheckSystemView(L)->GetDisplayMode());
    // A value without a name gives an empty string, so the script gets a string in either case;
    // lua_pushstring would turn a null pointer into nil.
    lua_pushstring(L, name ? name : "");
    return 1;
}

int l_set_display_mode(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    self->SetDisplayMode(EnumStrings::GetValue("SystemViewMode", luaL_checkstring(L, 2)));
    return 0;
}

int l_get_system_selection_mode(lua_State* L) {
    const char* name = EnumStrings::GetString("SystemSelectionMode", CheckSystemView(L)->GetSelectionMode());
    lua_pushstring(L, name ? name : "");
    return 1;
}

int l_set_system_selection_mode(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    const int mode = EnumStrings::GetValue("SystemSelectionMode", luaL_checkstring(L, 2));
    // Choosing the mode that is already set does not reach the view, so nothing SetSelectionMode
    // does is repeated.
    if (mode != self->GetSelectionMode())
        self->SetSelectionMode(mode);
    return 0;
}

int l_get_selected_object(lua_State* L) {
    PushProjectable(L, CheckSystemView(L)->GetMap().GetSelectedObject());
    return 1;
}

int l_set_selected_object(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    const lua_Integer type = luaL_checkinteger(L, 2);
    const lua_Integer base = luaL_checkinteger(L, 3);
    // The checks run on the full lua_Integer before the casts to int, so a number too wide for int
    // is refused, not wrapped into range. They rely on NONE and PERIAPSIS, and SYSTEMBODY and
    // PLANNER, being the ends of their enums; a new enumerator outside them would be rejected.
    if (type < Projectable::NONE || type > Projectable::PERIAPSIS)
        return luaL_argerror(L, 2, "not a projectable type");
    if (base < Projectable::SYSTEMBODY || base > Projectable::PLANNER)
        return luaL_argerror(L, 3, "not a projectable base");
    Projectable p;
    p.type = int(type);
    p.base = int(base);
    // The base picks the class that argument 4 must have, which keeps ref in step with how
    // PushProjectable reads it back. The cast makes sure a Body pointer is what gets stored.
    if (base == Projectable::SYSTEMBODY)
        p.ref = LuaObject<SystemBody>::CheckFromLua(L, 4);
    else
        p.ref = static_cast<Body*>(LuaObject<Body>::CheckFromLua(L, 4));
    self->GetMap().SetSelectedObject(p);
    return 0;
}

int l_clear_selected_object(lua_State* L) {
    CheckSystemView(L)->GetMap().ClearSelectedObject();
    return 0;
}

int l_view_selected_object(lua_State* L) {
    CheckSystemView(L)->GetMap().ViewSelectedObject();
    return 0;
}

int l_reset_viewpoint(lua_State* L) {
    CheckSystemView(L)->GetMap().ResetViewpoint();
    return 0;
}

// The player, its combat target and, when it has one, its navigation target.
std::vector<Projectable> Specials(bool& hasNavTarget) {
    // The order matters: l_get_projected_grouped reads flag 1 for the first entry, 2 for the
    // second and 4 for the third.
    std::vector<Projectable> specials;
    Player* player = dynamic_cast<Player*>(Cv::player);
    Projectable me;
    me.type = Projectable::OBJECT;
    me.base = Projectable::PLAYER;
    me.ref = static_cast<Body*>(Cv::player);
    specials.push_back(me);
    Projectable combat;
    // This entry is added even without a combat target, with a null ref, so that the navigation
    // target stays third and keeps its flag.
    combat.type = Projectable::OBJECT;
    combat.base = Projectable::SHIP;
    combat.ref = player ? player->GetCombatTarget() : nullptr;
    specials.push_back(combat);
    Body* nav = player ? player->GetNavTarget() : nullptr;
    hasNavTarget = nav != nullptr;
    if (nav) {
        Projectable target;
        target.type = Projectable::OBJECT;
        // A navigation target that has a system body is described by that body, not by its world
        // object. The rest keep the world object, with base SHIP or BODY.
        if (SystemBody* body = nav->GetSystemBody()) {
            target.base = Projectable::SYSTEMBODY;
            target.ref = body;
        } else {
            target.base = nav->IsType(OBJECT_SHIP) ? Projectable::SHIP : Projectable::BODY;
            target.ref = nav;
        }
        specials.push_back(target);
    }
    return specials;
}

int l_get_projected_grouped(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    const vector2d gap = *LuaVector2::CheckFromLua(L, 2);
    // The gap is tested before it is narrowed to float and handed to the grouping.
    if (!std::isfinite(gap.x) || !std::isfinite(gap.y))
        return LuaFiniteArgs::Refuse(L, 2, "gap");
    bool hasNavTarget = false;
    const std::vector<Projectable> specials = Specials(hasNavTarget);
    const std::vector<ProjectableGroup> groups =
        self->GetMap().GetProjectedGrouped(vector2f(float(gap.x), float(gap.y)), specials);
    // Groups hold indices into this list, so it is fetched after the grouping and the map must not
    // project again while the loop reads it.
    const std::vector<Projectable>& projected = self->GetMap().GetProjected();
    lua_createtable(L, int(groups.size()), 0);
    for (size_t g = 0; g < groups.size(); ++g) {
        const ProjectableGroup& group = groups[g];
        // The first index of a group is its main object; the code relies on no group being empty.
        const Projectable& main = projected[size_t(group.indices.front())];
        lua_newtable(L);
        *LuaVector3::PushNewToLua(L) = vector3d(group.screenPos.x, group.screenPos.y, group.screenPos.z);
        lua_setfield(L, -2, "screenCoordinates");
        lua_pushnumber(L, main.screenSize);
        lua_setfield(L, -2, "screenSize");
        PushProjectable(L, main);
        lua_setfield(L, -2, "mainObject");
        // The objects list is present only for two or more members, and it repeats the main object
        // as its first entry. A lone object is found in mainObject alone.
        if (group.indices.size() > 1) {
            lua_createtable(L, int(group.indices.size()), 0);
            for (size_t i = 0; i < group.indices.size(); ++i) {
                PushProjectable(L, projected[size_t(group.indices[i])]);
                lua_rawseti(L, -2, int(i + 1));
            }
            lua_setfield(L, -2, "objects");
        }
        // The bits follow the order of Specials: flags of 5 give hasPlayer and hasNavTarget true
        // and hasCombatTarget false.
        lua_pushboolean(L, (group.flags & 1) != 0);
        lua_setfield(L, -2, "hasPlayer");
        lua_pushboolean(L, (group.flags & 2) != 0);
        lua_setfield(L, -2, "hasCombatTarget");
        // Without a navigation target the key is left out, so scripts read nil; false means there
        // is a target but it is in another group or not shown.
        if (hasNavTarget) {
            lua_pushboolean(L, (group.flags & 4) != 0);
            lua_setfield(L, -2, "hasNavTarget");
        }
        lua_rawseti(L, -2, int(g + 1));
    }
    return 1;
}

int l_set_visibility(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    self->GetMap().SetVisibility(luaL_checkstring(L, 2));
    return 0;
}

int l_set_color(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    const char* name = luaL_checkstring(L, 2);
    const Color4ub colour = *LuaColor::CheckFromLua(L, 3);
    const int index = EnumStrings::GetValue("SystemViewColorIndex", name);
    // The map judges the index, and its refusal is reported against the name in argument 2, from
    // which the index came.
    if (!self->GetMap().SetColor(index, colour))
        return luaL_argerror(L, 2, "not a SystemViewColorIndex name");
    return 0;
}

int l_system_view_set_rotate_mode(lua_State* L) {
    // Lua truthiness applies, so a missing argument counts as false, and the number 0 as true.
    CheckSystemView(L)->GetMap().SetRotateMode(lua_toboolean(L, 2));
    return 0;
}

int l_system_view_set_zoom_mode(lua_State* L) {
    CheckSystemView(L)->GetMap().SetZoomMode(lua_toboolean(L, 2));
    return 0;
}

int l_get_zoom(lua_State* L) {
    lua_pushnumber(L, CheckSystemView(L)->GetMap().GetZoom());
    return 1;
}

int l_atlas_view_pixel_per_unit(lua_State* L) {
    lua_pushnumber(L, CheckSystemView(L)->GetMap().AtlasViewPixelPerUnit());
    return 1;
}

int l_atlas_view_planet_gap(lua_State* L) {
    // The gap depends on the number alone; the call only makes sure the method was invoked on a
    // view.
    CheckSystemView(L);
    lua_pushnumber(L, SystemMapViewport::AtlasViewPlanetGap(float(luaL_checknumber(L, 2))));
    return 1;
}

int l_accelerate_time(lua_State* L) {
    SystemView* self = CheckSystemView(L);
    // Only an explicit nil returns the map to real time. An omitted argument is not nil to
    // lua_isnil and goes on to the number check.
    if (lua_isnil(L, 2)) {
        self->GetMap().SetRealTime();
        return 0;
    }
    // The map's time moves by it every frame: a NaN or infinite rate would
    // put every orbit the map draws at no place.
    self->GetMap().AccelerateTime(LuaFiniteArgs::CheckFloat(L, 2, "rate"));
    return 0;
}

int l_get_orbit_planner_time(lua_State* L) {
    lua_pushnumber(L, CheckSystemView(L)->GetMap().GetTime());
    return 1;
}

int l_get_orbit_planner_start_time(lua_State* L) {
    TransferPlanner* planner = CheckSystemView(L)->GetPlanner();
    // A start time within one second of zero reads as nil: 0.5 gives nil, 30 gives 30.
    // TransferPlannerGet with "starttime" returns the same value without this cut.
    if (!planner || std::fabs(planner->GetStartTime()) < 1.0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, planner->GetStartTime());
    return 1;
}

// The axis of a planner key: 0..2, 3 start time, 4 factor, -1 unknown.
int PlannerKey(const char* key) {
    // The position in this array is the result, and 0 to 2 go to the planner as the axis number,
    // so reordering the names would move burns to another axis. The loop bound must follow the
    // array's length. Matching is case-sensitive.
    static const char* const keys[] = {"prograde", "normal", "radial", "starttime", "factor"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(key, keys[i]) == 0)
            return i;
    Log::InfoPrintf("Unknown transfer planner key %s\n", key);
    return -1;
}

int l_transfer_planner_add(lua_State* L) {
    TransferPlanner* planner = CheckSystemView(L)->GetPlanner();
    const char* key = luaL_checkstring(L, 2);
    // Arguments are checked before the planner is tested, so a bad delta raises an error even when
    // there is no planner. An unknown key is only logged and changes nothing.
    const double delta = LuaFiniteArgs::CheckNumber(L, 3, "delta");
    const int which = PlannerKey(key);
    if (!planner || which < 0)
        return 0;
    if (which < 3)
        planner->AddDv(which, delta);
    else if (which == 3)
        planner->AddStartTime(delta);
    else if (delta > 0.0)
        planner->IncreaseFactor();
    else
        planner->DecreaseFactor();
    return 0;
}

int l_transfer_planner_get(lua_State* L) {
    TransferPlanner* planner = CheckSystemView(L)->GetPlanner();
    const int which = PlannerKey(luaL_checkstring(L, 2));
    // A missing planner and an unknown key both read as nil, so scripts can't tell them apart by
    // the result.
    if (!planner || which < 0)
        lua_pushnil(L);
    else if (which < 3)
        lua_pushnumber(L, planner->GetDv(which));
    else if (which == 3)
        lua_pushnumber(L, planner->GetStartTime());
    else
        lua_pushnumber(L, planner->GetFactor() * 10.0);
    return 1;
}

int l_transfer_planner_reset(lua_State* L) {
    TransferPlanner* planner = CheckSystemView(L)->GetPlanner();
    const int which = PlannerKey(luaL_checkstring(L, 2));
    if (!planner || which < 0)
        return 0;
    // Resets just the named value; the other axes, the start time and the factor need calls of
    // their own.
    if (which < 3)
        planner->ResetDvAxis(which);
    else if (which == 3)
        planner->ResetStartTime();
    else
        planner->ResetFactor();
    return 0;
}

} // namespace

template <>
void LuaObject<SystemView>::RegisterClass() {
    // GetSystem is the one function here that can return -1, so it alone is wrapped in
    // RaisePushedError.
    static const luaL_Reg methods[] = {
        {"GetSystem", Lua::RaisePushedError<l_get_system>},
        {"GetDisplayMode", l_get_display_mode},
        {"SetDisplayMode", l_set_display_mode},
        {"GetSystemSelectionMode", l_get_system_selection_mode},
        {"SetSystemSelectionMode", l_set_system_selection_mode},
        {"GetSelectedObject", l_get_selected_object},
        {"SetSelectedObject", l_set_selected_object},
        {"ClearSelectedObject", l_clear_selected_object},
        {"ViewSelectedObject", l_view_selected_object},
        {"ResetViewpoint", l_reset_viewpoint},
        {"GetProjectedGrouped", l_get_projected_grouped},
        {"SetVisibility", l_set_visibility},
        {"SetColor", l_set_color},
        {"SetRotateMode", l_system_view_set_rotate_mode},
        {"SetZoomMode", l_system_view_set_zoom_mode},
        {"GetZoom", l_get_zoom},
        {"AtlasViewPixelPerUnit", l_atlas_view_pixel_per_unit},
        {"AtlasViewPlanetGap", l_atlas_view_planet_gap},
        {"AccelerateTime", l_accelerate_time},
        {"GetOrbitPlannerTime", l_get_orbit_planner_time},
        {"GetOrbitPlannerStartTime", l_get_orbit_planner_start_time},
        {"TransferPlannerAdd", l_transfer_planner_add},
        {"TransferPlannerGet", l_transfer_planner_get},
        {"TransferPlannerReset", l_transfer_planner_reset},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, nullptr, nullptr);
}

namespace LuaSystemView {

void Register(lua_State*) {
    LuaObject<SystemView>::RegisterClass();
}

void PushGameView(lua_State* L) {
    // Either branch pushes one value, so the caller's stack grows by one whether or not a view
    // exists.
    if (SystemView* view = SystemView::GetGameView())
        LuaObject<SystemView>::PushToLua(L, view);
    else
        lua_pushnil(L);
}

} // namespace LuaSystemView
