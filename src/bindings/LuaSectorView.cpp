/*
 * Gives Lua scripts control of the game's sector view: its current, selected and hyperspace target
 * systems and its route. Methods obtain self through CheckSectorView, check paths and positions
 * with the other helpers, then call the view and push its answer, if there is one. Route positions
 * count from 1 in Lua and from 0 in C++, and CheckPosition is where they are converted. Methods
 * that move, replace or remove a route item pass an out-of-range position on and return the view's
 * boolean, whereas a wrong argument type raises a Lua error. GetMap leads on to the map's own
 * class.
 */
#include "bindings/LuaSectorView.h"

#include "bindings/LuaGalaxyClasses.h"
#include "game/Game.h"
#include "game/views/SectorMap.h"
#include "game/views/SectorView.h"
#include "lua/LuaObject.h"

template <>
const char* LuaObject<SectorView>::s_type = "SectorView";
template <>
const char* LuaObject<SectorView>::s_inherit = nullptr;

namespace {

// Self and the argument count of "SectorView.<name>"; raises before anything
// with a destructor lives on the caller's frame.
SectorView* CheckSectorView(lua_State* L, const char* name, int args) {
    // A script can still hold a wrapper whose view no longer exists. That case is taken first, so
    // that the error names the SectorView method.
    const LuaObjectBase* wrapper = LuaObjectBase::ToWrapper(L, 1);
    if (wrapper && !wrapper->GetObject() && LuaObjectBase::Isa(L, wrapper, "SectorView"))
        luaL_error(L, "Invalid userdata accessed for function SectorView.%s", name);
    SectorView* self = LuaObject<SectorView>::CheckFromLua(L, 1);
    if (!self)
        luaL_error(L, "Invalid userdata accessed for function SectorView.%s", name);
    // The args count leaves out self, hence the + 1: AddToRoute passes 1 and needs two stack
    // values. Methods whose arguments are optional or checked one by one pass 0.
    if (lua_gettop(L) < args + 1)
        luaL_error(L, "Invalid number of arguments for function SectorView.%s", name);
    return self;
}

const SystemPath* CheckSectorViewPath(lua_State* L, int index) {
    return LuaObject<SystemPath>::CheckFromLua(L, index);
}

// A path that names an existing system, else a Lua error naming the method.
const SystemPath* CheckSectorViewSystem(lua_State* L, SectorView* self, int index, const char* name) {
    const SystemPath* path = CheckSectorViewPath(L, index);
    if (!self->IsExistingSystem(*path))
        luaL_error(L, "SectorView.%s: the path does not name an existing star system", name);
    return path;
}

// A 1-based route position as a 0-based index; positions below 1 give an
// index past any route.
size_t CheckPosition(lua_State* L, int index) {
    const lua_Integer position = luaL_checkinteger(L, index);
    // Position 1 gives 0 and 3 gives 2. For 0 or -5 the result is the largest size_t, so one
    // unsigned comparison with the route size is enough to recognise positions off either end.
    return position < 1 ? size_t(-1) : size_t(position - 1);
}

int l_get_current_system_path(lua_State* L) {
    LuaGalaxyClasses::PushPath(L, CheckSectorView(L, "GetCurrentSystemPath", 0)->GetCurrent());
    return 1;
}

int l_get_selected_system_path(lua_State* L) {
    LuaGalaxyClasses::PushPath(L, CheckSectorView(L, "GetSelectedSystemPath", 0)->GetSelected());
    return 1;
}

int l_get_hyperspace_target_system_path(lua_State* L) {
    LuaGalaxyClasses::PushPath(L,
                               CheckSectorView(L, "GetHyperspaceTargetSystemPath", 0)->GetHyperspaceTarget());
    return 1;
}

int l_set_draw_out_range_labels(lua_State* L) {
    CheckSectorView(L, "SetDrawOutRangeLabels", 1)->SetDrawOutRangeLabels(lua_toboolean(L, 2));
    return 0;
}

int l_set_automatic_system_selection(lua_State* L) {
    CheckSectorView(L, "SetAutomaticSystemSelection", 1)->SetAutomaticSystemSelection(lua_toboolean(L, 2));
    return 0;
}

int l_clear_route(lua_State* L) {
    CheckSectorView(L, "ClearRoute", 0)->ClearRoute();
    return 0;
}

int l_add_to_route(lua_State* L) {
    SectorView* self = CheckSectorView(L, "AddToRoute", 1);
    // The system check finishes before the call, so a path to a missing system leaves the route as
    // it was.
    self->AddToRoute(*CheckSectorViewSystem(L, self, 2, "AddToRoute"));
    return 0;
}

int l_set_selected_path(lua_State* L) {
    // Forwards the path without an existence test, unlike AddToRoute, SwitchToPath and
    // SetHyperspaceTarget, so the view receives whatever SystemPath the script holds.
    CheckSectorView(L, "SetSelectedPath", 1)->SetSelectedPath(*CheckSectorViewPath(L, 2));
    return 0;
}

int l_switch_to_path(lua_State* L) {
    SectorView* self = CheckSectorView(L, "SwitchToPath", 1);
    self->SwitchToPath(*CheckSectorViewSystem(L, self, 2, "SwitchToPath"));
    return 0;
}

int l_sector_view_reset_view(lua_State* L) {
    CheckSectorView(L, "ResetView", 0)->ResetView();
    return 0;
}

int l_sector_view_set_hyperspace_target(lua_State* L) {
    SectorView* self = CheckSectorView(L, "SetHyperspaceTarget", 1);
    self->SetHyperspaceTarget(*CheckSectorViewSystem(L, self, 2, "SetHyperspaceTarget"));
    return 0;
}

int l_reset_hyperspace_target(lua_State* L) {
    CheckSectorView(L, "ResetHyperspaceTarget", 0)->ResetHyperspaceTarget();
    return 0;
}

int l_get_map(lua_State* L) {
    // PushToLua is given the view's own map, in contrast to the PushOwnedToLua used for maps that
    // scripts construct.
    LuaObject<SectorMap>::PushToLua(L, CheckSectorView(L, "GetMap", 0)->GetMap());
    return 1;
}

int l_move_route_item_up(lua_State* L) {
    SectorView* self = CheckSectorView(L, "MoveRouteItemUp", 0);
    // CheckPosition also reports a missing position, which is why the argument count above is 0.
    lua_pushboolean(L, self->MoveRouteItemUp(CheckPosition(L, 2)));
    return 1;
}

int l_move_route_item_down(lua_State* L) {
    SectorView* self = CheckSectorView(L, "MoveRouteItemDown", 0);
    lua_pushboolean(L, self->MoveRouteItemDown(CheckPosition(L, 2)));
    return 1;
}

int l_remove_route_item(lua_State* L) {
    SectorView* self = CheckSectorView(L, "RemoveRouteItem", 0);
    lua_pushboolean(L, self->RemoveRouteItem(CheckPosition(L, 2)));
    return 1;
}

int l_update_route_item(lua_State* L) {
    SectorView* self = CheckSectorView(L, "UpdateRouteItem", 0);
    // Read in a statement of its own, before the path, so that when both are wrong the error is
    // about argument 2.
    const size_t index = CheckPosition(L, 2);
    lua_pushboolean(L, self->UpdateRouteItem(index, *CheckSectorViewPath(L, 3)));
    return 1;
}

int l_get_route_size(lua_State* L) {
    lua_pushinteger(L, lua_Integer(CheckSectorView(L, "GetRouteSize", 0)->GetRoute().size()));
    return 1;
}

int l_auto_route(lua_State* L) {
    SectorView* self = CheckSectorView(L, "AutoRoute", 0);
    // Missing or nil ends fall back to the view: AutoRoute(nil, p) plans from the current system
    // to p, and AutoRoute() from the current system to the selected one.
    const SystemPath* from = lua_isnoneornil(L, 2) ? &self->GetCurrent() : CheckSectorViewPath(L, 2);
    const SystemPath* to = lua_isnoneornil(L, 3) ? &self->GetSelected() : CheckSectorViewPath(L, 3);
    // Both ends are copied, because the pointers may refer to the view's own current and selected
    // paths; the copies stay fixed even if the view changes those during the call.
    const char* answer = HyperspaceRoute::ResultName(self->AutoRoute(SystemPath(*from), SystemPath(*to)));
    // The outcome goes to the script as a name, so scripts compare strings rather than enum
    // numbers.
    lua_pushstring(L, answer);
    return 1;
}

int l_get_route(lua_State* L) {
    SectorView* self = CheckSectorView(L, "GetRoute", 0);
    // The route is read by reference, but the script gets a new table, so adding or removing
    // entries there does not alter the view's route.
    const std::vector<SystemPath>& route = self->GetRoute();
    lua_createtable(L, int(route.size()), 0);
    for (size_t i = 0; i < route.size(); ++i) {
        LuaGalaxyClasses::PushPath(L, route[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

} // namespace

template <>
void LuaObject<SectorView>::RegisterClass() {
    static const luaL_Reg methods[] = {
        {"GetCurrentSystemPath", l_get_current_system_path},
        {"SetDrawOutRangeLabels", l_set_draw_out_range_labels},
        {"SetAutomaticSystemSelection", l_set_automatic_system_selection},
        {"ClearRoute", l_clear_route},
        {"GetSelectedSystemPath", l_get_selected_system_path},
        {"GetHyperspaceTargetSystemPath", l_get_hyperspace_target_system_path},
        {"AddToRoute", l_add_to_route},
        {"SetSelectedPath", l_set_selected_path},
        {"SwitchToPath", l_switch_to_path},
        {"ResetView", l_sector_view_reset_view},
        {"SetHyperspaceTarget", l_sector_view_set_hyperspace_target},
        {"ResetHyperspaceTarget", l_reset_hyperspace_target},
        {"GetMap", l_get_map},
        {"MoveRouteItemUp", l_move_route_item_up},
        {"MoveRouteItemDown", l_move_route_item_down},
        {"RemoveRouteItem", l_remove_route_item},
        {"UpdateRouteItem", l_update_route_item},
        {"GetRouteSize", l_get_route_size},
        {"AutoRoute", l_auto_route},
        {"GetRoute", l_get_route},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, nullptr, nullptr);
}

namespace LuaSectorView {

void Register(lua_State*) {
    LuaObject<SectorView>::RegisterClass();
}

} // namespace LuaSectorView
