// The scripts' class "Player": the flight controls of its controller and
// the flight data.

#include <cmath>
#include <cstring>

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaPlayer.h"
#include "core/Log.h"
#include "game/Game.h"
#include "game/views/GameViews.h"
#include "game/views/WorldView.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector3.h"
#include "ship/Player.h"
#include "ship/PlayerShipController.h"
#include "ship/Propulsion.h"

namespace {

using LuaPlayer::CheckPlayer;

// Checks self first, so functions that start with this call need no check of their own.
PlayerShipController* Controller(lua_State* L) {
    return CheckPlayer(L)->GetPlayerController();
}

// A name's position is used as the CruiseDirection value, in both directions. The order must match
// the enum, and the closing null ends FindName's search.
const char* const cruiseNames[] = {"CRUISE_FWD", "CRUISE_UP", nullptr};
// Positions double as FollowMode values and also index maxFollowDistance, so all three have to
// keep the same order.
const char* const followNames[] = {"FOLLOW_POS", "FOLLOW_ORI", nullptr};
const char* const thrusterNames[] = {"forward", "reverse", "up", nullptr};
// Runs parallel to thrusterNames: the option index found there picks the value here, so "up",
// index 2, gives THRUSTER_UP.
const ShipTypeThruster thrusterValues[] = {THRUSTER_FORWARD, THRUSTER_REVERSE, THRUSTER_UP};
// By follow mode: 1000000 for FOLLOW_POS and 10000 for FOLLOW_ORI.
const double maxFollowDistance[] = {1000000.0, 10000.0};

// The index of the name at the position in the list, or -1.
int FindName(const char* const* names, const char* name) {
    for (int i = 0; names[i]; i++)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

// The acceleration of the named thruster; an unknown name is an argument
// error.
double Acceleration(lua_State* L, Player* player, int index) {
    // With no default given, a missing name is an argument error too.
    const int direction = luaL_checkoption(L, index, nullptr, thrusterNames);
    // Thrust over the ship's current mass: a thrust of 600000 at a mass of 20000 gives 30.
    return player->GetPropulsion()->GetThrust(thrusterValues[direction]) / player->GetMass();
}

int l_change_cruise_speed(lua_State* L) {
    Player* player = CheckPlayer(L);
    // A finite delta is not enough for the check that follows: 1.5e308 added to a speed of 1.5e308
    // overflows to infinity, and the call is refused before the player is changed.
    const double delta = LuaFiniteArgs::CheckNumber(L, 2, "delta");
    // The speed the ship is flown to stays a number as well.
    if (!std::isfinite(player->GetPlayerController()->GetCruiseSpeed() + delta))
        return luaL_argerror(L, 2, "delta takes the cruise speed beyond every number");
    player->ChangeCruiseSpeed(delta);
    return 0;
}

int l_get_cruise_direction(lua_State* L) {
    lua_pushstring(L, cruiseNames[int(Controller(L)->GetCruiseDirection())]);
    return 1;
}

int l_set_cruise_direction(lua_State* L) {
    PlayerShipController* c = Controller(L);
    const char* name = luaL_checkstring(L, 2);
    const int value = FindName(cruiseNames, name);
    // Must come before the cast, since -1 stands for no match and is no direction.
    if (value < 0)
        return luaL_error(L, "Player:SetCruiseDirection(): invalid cruise direction '%s' specified\n", name);
    c->SetCruiseDirection(CruiseDirection(value));
    return 0;
}

int l_get_follow_mode(lua_State* L) {
    lua_pushstring(L, followNames[int(Controller(L)->GetFollowMode())]);
    return 1;
}

int l_set_follow_mode(lua_State* L) {
    PlayerShipController* c = Controller(L);
    const char* name = luaL_checkstring(L, 2);
    const int value = FindName(followNames, name);
    if (value < 0)
        return luaL_error(L, "Player:SetFollowMode(): invalid follow mode '%s' specified\n", name);
    c->SetFollowMode(FollowMode(value));
    return 0;
}

// Answers from the fixed table for the mode named by the script, not for the mode the controller
// is in. Self is checked but otherwise unused.
int l_get_max_follow_distance(lua_State* L) {
    CheckPlayer(L);
    const char* name = luaL_checkstring(L, 2);
    const int value = FindName(followNames, name);
    if (value < 0)
        return luaL_error(L, "Player:GetMaxFollowDistance(): invalid follow mode '%s' specified\n", name);
    lua_pushnumber(L, maxFollowDistance[value]);
    return 1;
}

int l_get_rotation_damping(lua_State* L) {
    lua_pushboolean(L, Controller(L)->GetRotationDamping());
    return 1;
}

// Follows Lua's idea of truth: a missing argument or nil switches damping off, while the number 0
// switches it on.
int l_set_rotation_damping(lua_State* L) {
    Controller(L)->SetRotationDamping(lua_toboolean(L, 2));
    return 0;
}

int l_toggle_rotation_damping(lua_State* L) {
    Controller(L)->ToggleRotationDamping();
    return 0;
}

int l_get_low_thrust_power(lua_State* L) {
    lua_pushnumber(L, Controller(L)->GetLowThrustPower());
    return 1;
}

int l_set_low_thrust_power(lua_State* L) {
    PlayerShipController* c = Controller(L);
    // Limited rather than refused: 1.7 becomes 1 and -0.2 becomes 0. Not a number fails both
    // comparisons and so ends in the last branch.
    const double power = luaL_checknumber(L, 2);
    // A factor of the thrust: 0 .. 1 (not a number counts as 0).
    c->SetLowThrustPower(float(power > 1.0 ? 1.0 : power >= 0.0 ? power : 0.0));
    return 0;
}

int l_is_mouse_active(lua_State* L) {
    lua_pushboolean(L, Controller(L)->IsMouseActive());
    return 1;
}

int l_get_mouse_direction(lua_State* L) {
    *LuaVector3::PushNewToLua(L) = Controller(L)->GetMouseDirection();
    return 1;
}

int l_is_ship_drifting(lua_State* L) {
    lua_pushboolean(L, Controller(L)->IsShipDrifting());
    return 1;
}

// Gives nil while the limiter is off, so a script can tell having no limit from a limit of 0.
int l_get_speed_limit(lua_State* L) {
    PlayerShipController* c = Controller(L);
    if (c->IsSpeedLimiterActive())
        lua_pushnumber(L, c->GetSpeedLimit());
    else
        lua_pushnil(L);
    return 1;
}

int l_set_speed_limit(lua_State* L) {
    PlayerShipController* c = Controller(L);
    // Read as a Lua integer and only then widened to double, so no fraction reaches the
    // controller.
    c->SetSpeedLimit(double(luaL_checkinteger(L, 2)));
    return 0;
}

int l_set_speed_limiter_active(lua_State* L) {
    Controller(L)->SetSpeedLimiterActive(lua_toboolean(L, 2));
    return 0;
}

int l_get_acceleration(lua_State* L) {
    Player* player = CheckPlayer(L);
    lua_pushnumber(L, Acceleration(L, player, 2));
    return 1;
}

// The braking distance v * v / (2 * a) at the named thruster's present acceleration: a speed of
// 100 at an acceleration of 20 needs 10000 / 40 = 250. Squaring makes the sign of the speed
// irrelevant.
int l_get_distance_to_zero_v(lua_State* L) {
    Player* player = CheckPlayer(L);
    const double v = luaL_checknumber(L, 2);
    const double a = Acceleration(L, player, 3);
    lua_pushnumber(L, v * v / (2 * a));
    return 1;
}

int l_get_current_delta_v(lua_State* L) {
    lua_pushnumber(L, CheckPlayer(L)->GetVelocity().Length());
    return 1;
}

int l_get_max_delta_v(lua_State* L) {
    const Player* player = CheckPlayer(L);
    const ShipType* type = player->GetShipType();
    const double staticMass = player->GetStaticMass();
    lua_pushnumber(L,
                   type->effectiveExhaustVelocity * std::log((type->fuelTankMass + staticMass) / staticMass));
    return 1;
}

// The rocket equation from the present mass down to the mass without the remaining fuel.
int l_get_remaining_delta_v(lua_State* L) {
    const Player* player = CheckPlayer(L);
    const double m = player->GetMass();
    // The factor 1000 brings the tank's mass to the scale of GetMass(). A tank of 40 with
    // thrusterFuel at 0.75 holds 30000; at a mass of 60000 the ratio below is 60000 / 30000 = 2.
    const double fuel = player->GetShipType()->fuelTankMass * 1000.0 * player->GetPropulsion()->thrusterFuel;
    lua_pushnumber(L, player->GetShipType()->effectiveExhaustVelocity * std::log(m / (m - fuel)));
    return 1;
}

int l_get_maneuver_velocity(lua_State* L) {
    *LuaVector3::PushNewToLua(L) = CheckPlayer(L)->GetManeuverVelocity();
    return 1;
}

int l_get_maneuver_time(lua_State* L) {
    lua_pushinteger(L, CheckPlayer(L)->GetManeuverTime());
    return 1;
}

// Returns three numbers in the order heading, pitch, roll. An unknown reference name is only
// logged and returns nothing, so the script's variables become nil; a missing game or a missing
// name raises an error.
int l_get_heading_pitch_roll(lua_State* L) {
    CheckPlayer(L);
    if (!Cv::game)
        return luaL_error(L, "Game is not started");
    const char* name = luaL_checkstring(L, 2);
    // Stays 0 for a name that matches neither reference, which is what the test below looks for.
    int reference = 0;
    if (std::strcmp(name, "system-wide") == 0)
        reference = 2;
    else if (std::strcmp(name, "planet") == 0)
        reference = 1;
    if (!reference) {
        Log::InfoPrintf("LuaPlayer: l_get_heading_pitch_roll called with unknown type %s\n", name);
        return 0;
    }
    // The values the HUD shows; 0 0 0 without a world view. The view works
    // them out as (roll, pitch, heading).
    double hpr[3] = {0, 0, 0};
    // Either the views or the world view among them may be absent; both cases leave the zeros in
    // place.
    const Game::Views* views = GameViews::Current();
    if (const WorldView* view = views ? views->worldView.get() : nullptr) {
        const vector3d v = view->CalculateHeadingPitchRoll(reference);
        // Turns the view's order around, as x holds the roll and z the heading.
        hpr[0] = v.z;
        hpr[1] = v.y;
        hpr[2] = v.x;
    }
    // Each value is replaced on its own: a pitch that is not a number is pushed as 0 while heading
    // and roll keep their values.
    for (double v : hpr)
        lua_pushnumber(L, std::isnan(v) ? 0.0 : v);
    return 3;
}

// No alert is nil rather than a text. A detected missile and a firing ship share "ship-firing", so
// scripts cannot tell the two apart here.
int l_get_alert_state(lua_State* L) {
    switch (CheckPlayer(L)->GetAlertStatus()) {
    case ShipAlertStatus::NONE:
        lua_pushnil(L);
        return 1;
    case ShipAlertStatus::SHIP_NEARBY:
        lua_pushstring(L, "ship-nearby");
        return 1;
    case ShipAlertStatus::SHIP_FIRING:
    case ShipAlertStatus::MISSILE_DETECTED:
        lua_pushstring(L, "ship-firing");
        return 1;
    }
    // Each case above returns, so only a value outside the listed states gets here.
    Log::FatalPrintf("Unknown alert state %i", int(CheckPlayer(L)->GetAlertStatus()));
    return 0;
}

// Derived from the same countdown that GetHyperspaceCountdown returns: active means above 0, so a
// countdown of exactly 0 is false.
int l_player_is_hyperspace_active(lua_State* L) {
    lua_pushboolean(L, CheckPlayer(L)->GetHyperspaceData().countdown > 0);
    return 1;
}

int l_player_get_hyperspace_countdown(lua_State* L) {
    lua_pushnumber(L, CheckPlayer(L)->GetHyperspaceData().countdown);
    return 1;
}

} // namespace

namespace LuaPlayer {

// The table is static because RegisterClass reads it through the returned pointer. New entries go
// before the null one, where that reading stops.
const luaL_Reg* FlightMethods() {
    static const luaL_Reg methods[] = {
        {"ChangeCruiseSpeed", l_change_cruise_speed},
        {"GetCruiseDirection", l_get_cruise_direction},
        {"SetCruiseDirection", l_set_cruise_direction},
        {"GetFollowMode", l_get_follow_mode},
        {"SetFollowMode", l_set_follow_mode},
        {"GetMaxFollowDistance", l_get_max_follow_distance},
        {"GetRotationDamping", l_get_rotation_damping},
        {"SetRotationDamping", l_set_rotation_damping},
        {"ToggleRotationDamping", l_toggle_rotation_damping},
        {"GetLowThrustPower", l_get_low_thrust_power},
        {"SetLowThrustPower", l_set_low_thrust_power},
        {"IsMouseActive", l_is_mouse_active},
        {"GetMouseDirection", l_get_mouse_direction},
        {"IsShipDrifting", l_is_ship_drifting},
        {"GetSpeedLimit", l_get_speed_limit},
        {"SetSpeedLimit", l_set_speed_limit},
        {"SetSpeedLimiterActive", l_set_speed_limiter_active},
        {"GetAcceleration", l_get_acceleration},
        {"GetDistanceToZeroV", l_get_distance_to_zero_v},
        {"GetCurrentDeltaV", l_get_current_delta_v},
        {"GetMaxDeltaV", l_get_max_delta_v},
        {"GetRemainingDeltaV", l_get_remaining_delta_v},
        {"GetManeuverVelocity", l_get_maneuver_velocity},
        {"GetManeuverTime", l_get_maneuver_time},
        {"GetHeadingPitchRoll", l_get_heading_pitch_roll},
        {"GetAlertState", l_get_alert_state},
        {"IsHyperspaceActive", l_player_is_hyperspace_active},
        {"GetHyperspaceCountdown", l_player_get_hyperspace_countdown},
        {nullptr, nullptr},
    };
    return methods;
}

} // namespace LuaPlayer
