// Ship methods of flight state, landing, motion and condition.

#include <algorithm>

#include "bindings/LuaShip.h"
#include "core/EnumStrings.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector3.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"

namespace {

using LuaShip::CheckShip;

int l_ship_is_player(lua_State* L) {
    CheckShip(L);
    lua_pushboolean(L, false);
    return 1;
}

int l_get_flight_state(lua_State* L) {
    // The state's integer value is looked up in the "ShipFlightState" strings, so scripts compare
    // names and not numbers.
    lua_pushstring(L, EnumStrings::GetString("ShipFlightState", int(CheckShip(L)->GetFlightState())));
    return 1;
}

int l_is_docked(lua_State* L) {
    lua_pushboolean(L, CheckShip(L)->GetFlightState() == ShipFlightState::DOCKED);
    return 1;
}

int l_is_landed(lua_State* L) {
    lua_pushboolean(L, CheckShip(L)->GetFlightState() == ShipFlightState::LANDED);
    return 1;
}

// No value at all (not nil) unless docked.
int l_get_docked_with(lua_State* L) {
    Ship* s = CheckShip(L);
    // A docked state without a station also gives no value, so a null body is never pushed.
    if (s->GetFlightState() != ShipFlightState::DOCKED || !s->GetDockedWith())
        return 0;
    LuaObject<Body>::PushToLua(L, s->GetDockedWith());
    return 1;
}

// Straight into a free bay; false when none fits or the ship is not
// flying (a docked ship would be held by two bays).
int l_set_docked_with(lua_State* L) {
    Ship* s = CheckShip(L);
    SpaceStation* station = LuaObject<SpaceStation>::CheckFromLua(L, 2);
    // A ship that is not flying gets -1 without the station being asked, so the one test below
    // covers both refusals.
    const int port = s->GetFlightState() == ShipFlightState::FLYING ? station->GetFreeDockingPort(s) : -1;
    if (port < 0) {
        lua_pushboolean(L, false);
        return 1;
    }
    // The ship enters the station's frame first, so that SetDockedWith runs with both in the same
    // frame.
    s->SetFrame(station->GetFrame());
    s->SetDockedWith(station, port);
    lua_pushboolean(L, true);
    return 1;
}

int l_undock(lua_State* L) {
    Ship* s = CheckShip(L);
    // Having no station is an error in the script, while an Undock that does not succeed is
    // reported as false.
    if (!s->GetDockedWith())
        return luaL_error(L, "Can't undock if not already docked");
    lua_pushboolean(L, s->Undock());
    return 1;
}

int l_blast_off(lua_State* L) {
    Ship* s = CheckShip(L);
    // A docked ship gets this error too; its way out is Undock.
    if (s->GetFlightState() != ShipFlightState::LANDED)
        return luaL_error(L, "Can't blast off if not already landed");
    s->Blastoff();
    return 0;
}

int l_explode(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, "Explode");
    s->Explode();
    return 0;
}

int l_get_wheel_state(lua_State* L) {
    lua_pushnumber(L, CheckShip(L)->GetWheelState());
    return 1;
}

// Lowers the gear only from fully up; anything else raises it.
int l_toggle_wheel_state(lua_State* L) {
    Ship* s = CheckShip(L);
    // The comparison itself is the new target: 0.0 gives true (down), while 0.4 or 1.0 gives false
    // (up). A second call while the gear is still on its way down therefore turns it back.
    s->SetWheelState(s->GetWheelState() == 0.0f);
    return 0;
}

int l_ship_get_velocity(lua_State* L) {
    LuaVector3::PushToLua(L, CheckShip(L)->GetVelocity());
    return 1;
}

int l_get_position(lua_State* L) {
    // The position is relative to the ship's own frame and is copied into a plain table, so a
    // script that changes x, y or z does not move the ship.
    const vector3d p = CheckShip(L)->GetPosition();
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, p.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, p.z);
    lua_setfield(L, -2, "z");
    return 1;
}

int l_get_thruster_state(lua_State* L) {
    LuaVector3::PushToLua(L, CheckShip(L)->GetPropulsion()->linearThrusterLevels);
    return 1;
}

int l_get_thruster_acceleration(lua_State* L) {
    Ship* s = CheckShip(L);
    const lua_Integer direction = luaL_checkinteger(L, 2);
    // The range is checked before the cast, since the number becomes a ShipTypeThruster that
    // selects the thrust.
    luaL_argcheck(L, direction >= 0 && direction < THRUSTER_MAX, 2, "thruster direction 0 to 5 expected");
    // Acceleration is force over the present mass, so it changes with the load: a thrust of 200000
    // on a mass of 50000 gives 4.
    lua_pushnumber(L, s->GetPropulsion()->GetThrust(ShipTypeThruster(direction)) / s->GetMass());
    return 1;
}

int l_get_hull_percent(lua_State* L) {
    lua_pushnumber(L, CheckShip(L)->GetHullPercent());
    return 1;
}

int l_get_shields_percent(lua_State* L) {
    Ship* s = CheckShip(L);
    // Nil tells a ship without shields from one whose shields are down to 0 percent.
    if (s->GetShieldMass() <= 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, s->GetShieldsPercent());
    return 1;
}

int l_get_hull_temperature(lua_State* L) {
    lua_pushnumber(L, CheckShip(L)->GetHullTemperature());
    return 1;
}

int l_get_invulnerable(lua_State* L) {
    lua_pushboolean(L, CheckShip(L)->IsInvulnerable());
    return 1;
}

int l_set_invulnerable(lua_State* L) {
    Ship* s = CheckShip(L);
    // An argument must be present, though nil will do: without this check a call with no argument
    // would quietly turn invulnerability off. By Lua's rules only nil and false count as false, so
    // 0 turns it on.
    luaL_checkany(L, 2);
    s->SetInvulnerable(lua_toboolean(L, 2));
    return 0;
}

} // namespace

const luaL_Reg* LuaShip::FlightMethods() {
    // The table is static because the caller keeps using the pointer after the return. Readers
    // stop at the null name, so a new method goes above that last row.
    static const luaL_Reg methods[] = {
        {"IsPlayer", l_ship_is_player},
        {"GetFlightState", l_get_flight_state},
        {"IsDocked", l_is_docked},
        {"IsLanded", l_is_landed},
        {"GetDockedWith", l_get_docked_with},
        {"SetDockedWith", l_set_docked_with},
        {"Undock", l_undock},
        {"BlastOff", l_blast_off},
        {"Explode", l_explode},
        {"GetWheelState", l_get_wheel_state},
        {"ToggleWheelState", l_toggle_wheel_state},
        {"GetVelocity", l_ship_get_velocity},
        {"GetPosition", l_get_position},
        {"GetThrusterState", l_get_thruster_state},
        {"GetThrusterAcceleration", l_get_thruster_acceleration},
        {"GetHullPercent", l_get_hull_percent},
        {"GetShieldsPercent", l_get_shields_percent},
        {"GetHullTemperature", l_get_hull_temperature},
        {"GetInvulnerable", l_get_invulnerable},
        {"SetInvulnerable", l_set_invulnerable},
        {nullptr, nullptr},
    };
    return methods;
}
