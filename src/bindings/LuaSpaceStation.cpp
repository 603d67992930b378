// The script class "SpaceStation": docking clearance, bays and traffic of
// orbital and surface starports.

#include "bindings/LuaSpaceStation.h"

#include <cmath>

#include "lua/LuaObject.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"

namespace {

// Methods and attribute getters alike receive the station as argument 1, so this check serves
// both.
SpaceStation* StationSelf(lua_State* L) {
    return LuaObject<SpaceStation>::CheckFromLua(L, 1);
}

// Latitude and longitude (radians) of a surface station in its planet's
// frame; nothing for an orbital one.
int l_station_get_ground_position(lua_State* L) {
    const SpaceStation* station = StationSelf(L);
    if (!station->IsGroundStation())
        return 0;
    const vector3d& p = station->GetPosition();
    // Latitude rises from the plane of x and z towards y, and longitude runs from z towards x. A
    // station at (1, 0, 0) gives 0 and half pi. The spawner SpawnShipLandedNear derives its angles
    // in the same way.
    lua_pushnumber(L, std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)));
    lua_pushnumber(L, std::atan2(p.x, p.z));
    return 2;
}

int l_request_docking_clearance(lua_State* L) {
    SpaceStation* station = StationSelf(L);
    Ship* ship = LuaObject<Ship>::CheckFromLua(L, 2);
    lua_pushboolean(L, station->GetDockingClearance(ship));
    return 1;
}

int l_get_assigned_bay_number(lua_State* L) {
    const SpaceStation* station = StationSelf(L);
    const Ship* ship = LuaObject<Ship>::CheckFromLua(L, 2);
    lua_pushinteger(L, station->GetMyDockingPort(ship));
    return 1;
}

int l_get_nearby_traffic(lua_State* L) {
    const SpaceStation* station = StationSelf(L);
    // Raises a Lua error for anything that is neither a number nor a string that converts to one.
    const double radius = luaL_checknumber(L, 2);
    lua_pushinteger(L, station->GetNearbyTraffic(radius));
    return 1;
}

int a_num_docks(lua_State* L) {
    // Read from the station's type, so it counts the ports the type has, whether taken or free.
    // The ships now docked come from the station itself, in a_num_ships_docked.
    lua_pushinteger(L, StationSelf(L)->GetStationType()->numDockingPorts);
    return 1;
}

int a_is_ground_station(lua_State* L) {
    lua_pushboolean(L, StationSelf(L)->IsGroundStation());
    return 1;
}

int a_num_ships_docked(lua_State* L) {
    lua_pushinteger(L, StationSelf(L)->NumShipsDocked());
    return 1;
}

} // namespace

template <>
void LuaObject<SpaceStation>::RegisterClass() {
    // The functions reach scripts under the names in these two tables; the closing null pair must
    // stay last in each.
    static const luaL_Reg methods[] = {
        {"GetGroundPosition", l_station_get_ground_position},
        {"RequestDockingClearance", l_request_docking_clearance},
        {"GetAssignedBayNumber", l_get_assigned_bay_number},
        {"GetNearbyTraffic", l_get_nearby_traffic},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {
        {"numDocks", a_num_docks},
        {"isGroundStation", a_is_ground_station},
        {"numShipsDocked", a_num_ships_docked},
        {nullptr, nullptr},
    };
    CreateClassWithPromotion(methods, attrs);
}

namespace LuaSpaceStation {

// The state passed in goes unused, as RegisterClass takes none.
void Register(lua_State*) {
    LuaObject<SpaceStation>::RegisterClass();
}

} // namespace LuaSpaceStation
