// Ship methods of the autopilot, the flight controls and trip times.

#include <cmath>
#include <limits>

#include "bindings/LuaShip.h"
#include "core/EnumStrings.h"
#include "lua/LuaObject.h"
#include "ship/AICommand.h"
#include "ship/FlightProfile.h"
#include "ship/Ship.h"
#include "ship/ShipController.h"
#include "ship/SpaceStation.h"

namespace {

using LuaShip::CheckShip;

// A target that is not a ship, or is dead, gives false and leaves the AI alone, since GetFromLua
// yields null for it instead of raising. Self is still checked strictly, and true means only that
// the order was given.
int l_ship_ai_kamikaze(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, "AIKamikaze");
    Ship* target = LuaObject<Ship>::GetFromLua(L, 2);
    if (!target || target->IsDead()) {
        lua_pushboolean(L, false);
        return 1;
    }
    s->AIKamikaze(target);
    lua_pushboolean(L, true);
    return 1;
}

int l_ai_dock_with(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, "AIDockWith");
    // A wrong target type raises inside CheckFromLua, before AIDock runs, so the present command
    // stays in place.
    s->AIDock(LuaObject<SpaceStation>::CheckFromLua(L, 2));
    return 0;
}

int l_ai_fly_to(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, "AIFlyTo");
    s->AIFlyTo(LuaObject<Body>::CheckFromLua(L, 2));
    return 0;
}

// False, with the current command kept, for anything but a live ship.
int l_ai_kill(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, "AIKill");
    Ship* target = LuaObject<Ship>::GetFromLua(L, 2);
    if (!target || target->IsDead()) {
        lua_pushboolean(L, false);
        return 1;
    }
    s->AIKill(target);
    lua_pushboolean(L, true);
    return 1;
}

// An orbit at a multiple of a planet's or star's radius.
template <const char* method, int tenths>
int l_ai_orbit(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, method);
    Body* body = LuaObject<Body>::CheckFromLua(L, 2);
    if (!body->IsType(OBJECT_PLANET) && !body->IsType(OBJECT_STAR))
        return luaL_argerror(L, 2, "expected a Planet or a Star");
    // The radius multiple is a template argument in tenths, as C++ before C++20 does not allow a
    // double there. 12 gives 1.2, 16 gives 1.6 and 35 gives 3.5; dividing by 10 instead of 10.0
    // would cut 12 down to 1.
    s->AIOrbit(body, tenths / 10.0);
    return 0;
}

// Named arrays are needed because a string literal cannot be a template argument. Keep each name
// equal to its key in the method table, as the hyperspace refusal prints it.
constexpr char kLowOrbit[] = "AIEnterLowOrbit";
constexpr char kMediumOrbit[] = "AIEnterMediumOrbit";
constexpr char kHighOrbit[] = "AIEnterHighOrbit";

int l_cancel_ai(lua_State* L) {
    // Unlike the methods that give orders, this makes no hyperspace check, so orders can be
    // cleared during a jump too.
    CheckShip(L)->AIClearInstructions();
    return 0;
}

int l_get_current_ai_command(lua_State* L) {
    const AICommand* command = CheckShip(L)->GetAICommand();
    // A ship without a command answers nil, so scripts can test for an idle autopilot directly.
    if (!command)
        lua_pushnil(L);
    else
        lua_pushstring(L, EnumStrings::GetString("ShipAICmdName", int(command->GetType())));
    return 1;
}

int l_get_flight_control_state(lua_State* L) {
    const ShipController* c = CheckShip(L)->GetController();
    // A ship without a controller is reported as manually controlled, so scripts need no special
    // case for it.
    const auto state = c ? c->GetFlightControlState() : ShipControllerFlightControlState::CONTROL_MANUAL;
    lua_pushstring(L, EnumStrings::GetString("ShipControllerFlightControlState", int(state)));
    return 1;
}

// An unknown name is refused rather than handed on as -1.
int l_set_flight_control_state(lua_State* L) {
    Ship* s = CheckShip(L);
    const char* name = luaL_checkstring(L, 2);
    const int value = EnumStrings::GetValue("ShipControllerFlightControlState", name);
    // lua_pushfstring leaves the message on the Lua stack, which keeps its memory valid while
    // luaL_argerror uses it.
    if (value < 0)
        return luaL_argerror(L, 2, lua_pushfstring(L, "unknown flight control state '%s'", name));
    // A known name on a ship without a controller is accepted and has no effect.
    if (ShipController* c = s->GetController())
        c->SetFlightControlState(ShipControllerFlightControlState(value));
    return 0;
}

int l_get_cruise_speed(lua_State* L) {
    const ShipController* c = CheckShip(L)->GetController();
    // The speed is reported only in the CONTROL_FIXSPEED state; in other states, or with no
    // controller, the answer is nil.
    if (c && c->GetFlightControlState() == ShipControllerFlightControlState::CONTROL_FIXSPEED)
        lua_pushnumber(L, c->GetCruiseSpeed());
    else
        lua_pushnil(L);
    return 1;
}

int l_get_follow_target(lua_State* L) {
    ShipController* c = CheckShip(L)->GetController();
    LuaObject<Body>::PushToLua(L, c ? c->GetFollowTarget() : nullptr);
    return 1;
}

// Seconds of a straight trip from rest, burning at most 80 % of the fuel
// left; infinite when the ship cannot make it.
int l_get_duration_for_distance(lua_State* L) {
    Ship* s = CheckShip(L);
    const double distance = luaL_checknumber(L, 2);
    const ShipType* type = s->GetShipType();
    // Static mass and fuel are both scaled by 1000, so FlightProfile gets them in one unit. The
    // total counts all the fuel left, though only part of it may be burnt: 10 left adds 10000 to
    // the mass and allows 8000 to burn.
    const double mass = (double(s->GetStaticMass()) + double(s->GetFuelMassLeft())) * 1000.0;
    const double fuel = 0.8 * double(s->GetFuelMassLeft()) * 1000.0;
    const FlightProfile p(distance, 0.0, type->effectiveExhaustVelocity, type->linearThrust[THRUSTER_FORWARD],
                          type->linAccelerationCap[THRUSTER_FORWARD], mass, fuel, 0.85);
    // Coasting time plus the two burns. With 1000 to cover, 300 and 200 of it spent speeding up
    // and slowing down, a peak speed of 50 and burns of 12 and 8 seconds, the result is 500 / 50 +
    // 20 = 30. The division runs only when HasRoute is true.
    const double duration = p.HasRoute() ? (distance - p.accelDistance - p.decelDistance) / p.peakSpeed +
                                               p.accelTime + p.decelTime
                                         : std::numeric_limits<double>::infinity();
    lua_pushnumber(L, duration);
    return 1;
}

} // namespace

const luaL_Reg* LuaShip::AIMethods() {
    // Static, because the caller reads the table through the returned pointer. The null entry ends
    // the loop that merges the method families.
    static const luaL_Reg methods[] = {
        {"AIDockWith", l_ai_dock_with},
        {"AIFlyTo", l_ai_fly_to},
        {"AIKill", l_ai_kill},
        {"AIKamikaze", l_ship_ai_kamikaze},
        {"AIEnterLowOrbit", l_ai_orbit<kLowOrbit, 12>},
        {"AIEnterMediumOrbit", l_ai_orbit<kMediumOrbit, 16>},
        {"AIEnterHighOrbit", l_ai_orbit<kHighOrbit, 35>},
        {"CancelAI", l_cancel_ai},
        {"GetCurrentAICommand", l_get_current_ai_command},
        {"GetFlightControlState", l_get_flight_control_state},
        {"SetFlightControlState", l_set_flight_control_state},
        {"GetCruiseSpeed", l_get_cruise_speed},
        {"GetFollowTarget", l_get_follow_target},
        {"GetDurationForDistance", l_get_duration_for_distance},
        {nullptr, nullptr},
    };
    return methods;
}
