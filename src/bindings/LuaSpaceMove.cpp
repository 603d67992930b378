// The scripts' module "Space": moving a flying ship onto the road to a
// target or into an orbit.

#include <algorithm>
#include <cmath>

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaSpace.h"
#include "core/EnumTables.h"
#include "galaxy/GeometryHelpers.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaObject.h"
#include "ship/AICommandAvoidance.h"
#include "ship/FlightProfile.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/Frame.h"
#include "world/Space.h"

namespace {

// A ship that flies in the running game's Space: one docked, landed, in
// hyperspace or owned by Lua alone is not moved.
Ship* CheckFlyingShip(lua_State* L, const char* function) {
    Space* space = LuaSpace::CheckSpace(L);
    Ship* ship = LuaObject<Ship>::CheckFromLua(L, 1);
    const auto& bodies = space->GetBodies();
    // The search compares pointers only, so a ship that is not among the bodies is refused before
    // its flight state is looked at.
    if (std::find(bodies.begin(), bodies.end(), ship) == bodies.end())
        luaL_error(L, "Space.%s: the ship is not in the current space", function);
    if (ship->GetFlightState() != ShipFlightState::FLYING)
        luaL_error(L, "the ship is not in the \"FLYING\" state. Current state: \"%s\"",
                   EnumTables::ShipFlightState[int(ship->GetFlightState())].name);
    return ship;
}

int l_put_ship_on_route(lua_State* L) {
    Ship* ship = CheckFlyingShip(L, "PutShipOnRoute");
    Body* target = LuaObject<Body>::CheckFromLua(L, 2);
    // The fraction is one of travel time, not of distance; 1.5 counts as 1, the arrival.
    const double fraction = std::clamp(LuaFiniteArgs::CheckNumber(L, 3, "fraction"), 0.0, 1.0);
    const FrameId frame = ship->GetFrame();
    vector3d targetPos = target->GetPositionRelTo(frame);
    vector3d d = targetPos - ship->GetPosition();
    const double distance = d.Length();
    const ShipType* type = ship->GetShipType();
    const double staticMass = ship->GetStaticMass(), fuelMass = ship->GetFuelMassLeft();
    // Masses are scaled by 1000 for the profile, which may burn only 80 percent of the fuel. With
    // a static mass of 50 and fuel of 10, m0 is 60000 and mf is 8000.
    const double m0 = (staticMass + fuelMass) * 1000, mf = fuelMass * 1000 * 0.8;
    FlightProfile profile(distance, 0, type->effectiveExhaustVelocity,
                          ship->GetPropulsion()->GetThrust(THRUSTER_FORWARD),
                          type->linAccelerationCap[THRUSTER_FORWARD], m0, mf, 0.85);
    // Written as a negation so that a distance that is not a number is refused along with zero,
    // before the division below.
    if (!(distance > 0) || !profile.HasRoute())
        return luaL_error(L, "Space.PutShipOnRoute: no route to the target");
    const vector3d e = d / distance;
    // This call sets the position, speed and remaining fuel that the lines below read, so it has
    // to come first.
    profile.StateAtTime(fraction * profile.TotalTime());
    ship->SetPosition(ship->GetPosition() + e * profile.position);
    ship->SetVelocity(target->GetVelocityRelTo(frame) + e * profile.speed);
    const double tank = type->fuelTankMass;
    if (tank > 0) {
        // Turns the profile's fuel back into a share of the tank, with the unburnt fifth included.
        // In the example above with a tank of 10, all 8000 left gives 1.0 and none left gives 0.2.
        const double fuel = ((m0 - mf + profile.remainingFuel) / 1000 - staticMass) / tank;
        ship->GetPropulsion()->thrusterFuel = std::clamp(fuel, 0.0, 1.0);
        ship->UpdateFuelStats();
    }
    // The move may have put the ship into another frame, so positions and velocities taken before
    // this call must not be mixed with later ones; they are read again below.
    ship->UpdateFrame();

    // Out of the way of the body of the ship's (possibly new) frame.
    const FrameId now = ship->GetFrame();
    targetPos = target->GetPositionRelTo(now);
    // w is the target's distance from the frame's origin, D the ship's remaining distance to the
    // target.
    const double w = targetPos.Length();
    d = targetPos - ship->GetPosition();
    const double D = d.Length();
    const vector3d dir = d.LengthSqr() < 1e-18 ? vector3d(1, 0, 0) : d / D;
    const Frame* f = Frame::GetFrame(now);
    const double E = AI::AvoidanceRadius(f ? f->GetBody() : nullptr, ship->GetPropulsion());
    // A target at the frame's centre is the obstacle itself: no side to
    // go round it by.
    if (!(w > 0) || AI::ClassifyPathHazard(ship, dir, D, w, E) == 0)
        return 0;
    const vector3d t = targetPos / w;
    // With the target outside the avoidance radius, the ship is put on a line from the target that
    // just touches the sphere of radius E. The condition also keeps E / w below 1 for the arcsine.
    if (E < w) {
        vector3d k = t.Cross(ship->GetPosition());
        k = k.LengthSqr() < 1e-18 ? vector3d(1, 0, 0) : k.Normalized();
        // a is the angle at the target between the centre and the tangent. For E = 6 and w = 10
        // its sine is 0.6, and the line passes the centre at 10 * 0.6 = 6, exactly E.
        const double a = std::asin(E / w);
        const vector3d side = k.Cross(t) * std::sin(a);
        const vector3d cPlus = (t * -std::cos(a) + side) * D;
        const vector3d cMinus = (t * -std::cos(a) - side) * D;
        const vector3d here = ship->GetPosition();
        // Of the two tangent points, the one nearer to the ship's present place is taken; both
        // keep the distance D to the target.
        const bool plus = (targetPos + cPlus - here).LengthSqr() < (targetPos + cMinus - here).LengthSqr();
        ship->SetPosition(targetPos + (plus ? cPlus : cMinus));
    } else {
        // The target lies within the avoidance radius, so the ship goes straight outward beyond it
        // and approaches from the side away from the centre.
        ship->SetPosition(targetPos + t * D);
    }
    // The ship has moved, so its course is aimed at the target anew, with the profile's speed
    // kept.
    ship->SetVelocity(target->GetVelocityRelTo(now) +
                      (targetPos - ship->GetPosition()).Normalized() * profile.speed);
    return 0;
}

int l_put_ship_into_orbit(lua_State* L) {
    LuaSpace::CheckSpace(L);
    Ship* ship = LuaObject<Ship>::CheckFromLua(L, 1);
    Body* body = LuaObject<Body>::CheckFromLua(L, 2);
    const SystemBody* sbody = body->GetSystemBody();
    if (!sbody)
        return luaL_error(L, "the target body doesn't have a system body");
    const double mass = sbody->GetMassInKg();
    if (mass == 0)
        return luaL_error(L, "the target body has zero mass");
    if (body->GetPhysRadius() == 0)
        return luaL_error(L, "the target body has a zero physical radius");
    // This comes after the checks of the body and before the first change, so an error leaves the
    // ship where it was.
    CheckFlyingShip(L, "PutShipIntoOrbit");
    const double h = 1.1 * body->GetPhysRadius();
    const double l = 6.67428e-11 * mass / 1e10;
    // std::clamp needs its lower bound not above the upper, hence the separate case for a huge h.
    // For 1.99e30 kg and a radius of 6.96e8 m, l is about 1.33e10 and h 7.7e8, so l is used; for a
    // small, light body h wins.
    const double radius = h > 1.49598e13 ? h : std::clamp(l, h, 1.49598e13);
    // The frame is set first, because the position and velocity that follow are measured in it,
    // about its origin.
    ship->SetFrame(body->GetFrame());
    ship->SetPosition(RandomPointOnSphere(radius, radius));
    ship->SetVelocity(LuaSpace::OrbitalVelocity(sbody, ship->GetPosition()));
    return 0;
}

} // namespace

namespace LuaSpace {

const luaL_Reg* MoveFunctions() {
    // LuaSpace::Register copies these rows up to the null name, so a new function goes above it.
    static const luaL_Reg functions[] = {
        {"PutShipOnRoute", l_put_ship_on_route},
        {"PutShipIntoOrbit", l_put_ship_into_orbit},
        {nullptr, nullptr},
    };
    return functions;
}

} // namespace LuaSpace
