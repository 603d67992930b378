// The scripts' module "Space": the ship and cargo spawners.

#include <cmath>
#include <string>

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaSpace.h"
#include "core/GameClock.h"
#include "core/Random.h"
#include "galaxy/GeometryHelpers.h"
#include "galaxy/SystemBody.h"
#include "galaxy/SystemPath.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"
#include "lua/LuaRights.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "ship/SpaceStationType.h"
#include "world/CargoBody.h"
#include "world/Frame.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"
#include "world/TerrainBody.h"

namespace {

// Metres in one Earth radius. SystemBody::radius counts in Earth radii, so
// l_spawn_ship_landed_near multiplies it by this before comparing it with a distance in metres.
constexpr double EarthRadius = 6378135.0;

// The distance arguments at the index and the one after it, narrowed to
// single precision.
void Distances(lua_State* L, int index, double& minDist, double& maxDist) {
    // No unit is applied here; the callers scale the result. SpawnShip takes astronomical units,
    // SpawnShipNear and SpawnShipLandedNear take kilometres, and SpawnShipOrbit and SpawnCargoNear
    // pass the numbers on unscaled. Nor is min_dist compared with max_dist here.
    minDist = LuaFiniteArgs::CheckFloat(L, index, "min_dist");
    maxDist = LuaFiniteArgs::CheckFloat(L, index + 1, "max_dist");
}

// The arrival of a new ship from hyperspace: where it comes from, when.
struct Arrival {
    // Stays null when the script gives no arrival table; l_spawn_ship chooses how to position the
    // ship by this.
    const SystemPath* source = nullptr;
    // Filled by l_spawn_ship alone; l_spawn_ship_near takes its position from the nearby body and
    // reads no destination.
    const SystemPath* dest = nullptr;
    // Stays -1 without an arrival table. A time read from a script is 0 or more: 0 puts the ship
    // straight into the Space, a later one sends it through a cloud in Place.
    double exitTime = -1;
};

// Reads one entry of the arrival table, raising a Lua error that names its position when it is no
// SystemPath. The pointer is used after the pop: the table, still on the stack as an argument,
// keeps the value from being collected.
const SystemPath* TablePath(lua_State* L, int table, int key, const char* what) {
    lua_rawgeti(L, table, key);
    const SystemPath* path = LuaObject<SystemPath>::GetFromLua(L, -1);
    if (!path)
        luaL_error(L, "bad value for %s at position %d (SystemPath expected, got %s)", what, key,
                   luaL_typename(L, -1));
    lua_pop(L, 1);
    return path;
}

double TableExitTime(lua_State* L, int table, int key) {
    lua_rawgeti(L, table, key);
    // The strict type test refuses numeric strings such as "12", which lua_isnumber would accept.
    if (lua_type(L, -1) != LUA_TNUMBER)
        luaL_error(L, "bad value for hyperspace exit time at position %d (%s expected, got %s)", key,
                   "number", luaL_typename(L, -1));
    const double time = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // The negated comparison also refuses NaN, for which time >= 0 is false.
    if (!(time >= 0))
        luaL_error(L, "bad value for hyperspace exit time at position %d (must be >= 0)", key);
    // A cloud due at no time would never open, nor load again.
    if (std::isinf(time))
        luaL_error(L, "bad value for hyperspace exit time at position %d (must be finite)", key);
    return time;
}

// Adds the ship to the Space, or its arrival cloud when the exit is still to
// come; pushes the ship and answers the body added.
Body* Place(lua_State* L, Space* space, Ship* ship, FrameId frame, const vector3d& pos, const vector3d& vel,
            const Arrival& arrival) {
    // One body joins the Space. With an exit time above 0 it is the cloud, which is handed the
    // ship, and the ship itself is not added here, though the script still receives the ship. A
    // caller that moves the body afterwards must use the returned one.
    Body* added = ship;
    if (arrival.exitTime > 0) {
        added = new HyperspaceCloud(ship, GameClock::Now(), arrival.exitTime, true);
        ship->SetHyperspaceDest(*arrival.source);
        ship->SetFlightState(ShipFlightState::HYPERSPACE);
    }
    added->SetFrame(frame);
    added->SetPosition(pos);
    added->SetVelocity(vel);
    space->AddBody(added);
    LuaObject<Ship>::PushToLua(L, ship);
    return added;
}

int l_spawn_ship(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    double minDist, maxDist;
    Distances(L, 2, minDist, maxDist);
    Arrival arrival;
    if (lua_gettop(L) >= 4) {
        luaL_checktype(L, 4, LUA_TTABLE);
        arrival.source = TablePath(L, 4, 1, "hyperspace source path");
        arrival.dest = TablePath(L, 4, 2, "hyperspace dest path");
        arrival.exitTime = TableExitTime(L, 4, 3);
    }
    vector3d pos, vel;
    // With an arrival, the hyperspace exit decides the position and the distances go unused.
    // Without one, the ship gets a random point around the root frame's origin: 1 and 2 give a
    // distance between 1 and 2 AU.
    if (arrival.source)
        space->GetHyperspaceExitParams(*arrival.source, *arrival.dest, pos, vel);
    else
        pos = RandomPointOnSphere(minDist * SystemBody::AU, maxDist * SystemBody::AU);
    // The ship is made after the argument checks, because a Lua error raised by one of them would
    // leave it without an owner. The other spawners that create a body keep the same order.
    Place(L, space, new Ship(type->id), space->GetRootFrame(), pos, vector3d(0.0), arrival);
    return 1;
}

int l_spawn_ship_near(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    Body* near = LuaObject<Body>::CheckFromLua(L, 2);
    double minDist, maxDist;
    Distances(L, 3, minDist, maxDist);
    Arrival arrival;
    // The table holds the source path and the exit time, with no destination between them. As
    // arguments are counted by position, a script that gives a velocity as the sixth must give
    // this table too; a time of 0 then makes the ship appear at once.
    if (lua_gettop(L) >= 5) {
        luaL_checktype(L, 5, LUA_TTABLE);
        arrival.source = TablePath(L, 5, 1, "hyperspace path");
        arrival.exitTime = TableExitTime(L, 5, 2);
    }
    // By default the ship copies the velocity of the nearby body in the same frame, so it starts
    // without drifting away from it.
    const vector3d vel =
        lua_gettop(L) >= 6 ? LuaFiniteArgs::CheckVector(L, 6, "velocity") : near->GetVelocity();
    // Kilometres become metres here: 5 and 10 place the ship 5,000 to 10,000 m from the body.
    const vector3d pos = near->GetPosition() + RandomPointOnSphere(minDist * 1000, maxDist * 1000);
    Body* placed = Place(L, space, new Ship(type->id), near->GetFrame(), pos, vel, arrival);
    // Past a rotating frame's reach the point lies in the frame around it:
    // the ship goes there with its position and velocity carried over.
    const Frame* f = Frame::GetFrame(near->GetFrame());
    // The switch acts on the body that Place added, so for a ship still to arrive it moves the
    // cloud. With a frame radius of 10,000 km, a point 12,000 km from the centre goes to the
    // parent frame and one at 9,000 km stays.
    if (f && f->IsRotFrame() && pos.Length() > f->GetRadius())
        placed->SwitchToFrame(f->GetParent());
    return 1;
}

int l_spawn_ship_docked(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    SpaceStation* station = LuaObject<SpaceStation>::CheckFromLua(L, 2);
    auto* ship = new Ship(type->id);
    // The port is chosen for this particular ship, so the ship must exist before the question is
    // asked.
    const int port = station->GetFreeDockingPort(ship);
    if (port < 0) {
        // The ship has not joined the Space yet, so it is still this function's to delete. The
        // script gets no value back.
        delete ship;
        return 0;
    }
    ship->SetFrame(station->GetFrame());
    space->AddBody(ship);
    ship->SetDockedWith(station, port);
    LuaObject<Ship>::PushToLua(L, ship);
    return 1;
}

int l_spawn_ship_parked(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    SpaceStation* station = LuaObject<SpaceStation>::CheckFromLua(L, 2);
    int slot = 0;
    // The slot is claimed before the ship is made, so a full station leaves nothing to clean up
    // and the script simply gets no value.
    if (!station->AllocateStaticSlot(slot))
        return 0;
    auto* ship = new Ship(type->id);
    const double r = ship->GetPhysRadius();
    const SpaceStationType* st = station->GetStationType();
    // Half the gap plus the ship's radius keeps the ship's near edge at half the gap from the
    // station's axis. With a gap of 100 and a radius of 20, g is 70 and the edge lies at 50.
    const double g = st->parkingGapSize * 0.5 + r;
    const double y = st->parkingDistance - r;
    // The four slots are the corners of a square, as (x, z): slot 0 is (-g, -g), 1 is (g, -g), 2
    // is (g, g) and 3 is (-g, g).
    const double x = slot == 0 || slot == 3 ? -g : g;
    const double z = slot == 0 || slot == 1 ? -g : g;
    const matrix3x3d& so = station->GetOrient();
    // A quarter turn about the x axis: the cosine is 0 but for rounding and the sine is 1.
    const double c = std::cos(M_PI / 2), s = std::sin(M_PI / 2);
    const matrix3x3d rot{{1, 0, 0, 0, c, s, 0, -s, c}};
    ship->SetFrame(station->GetFrame());
    // The offset is in the station's own axes, so it is turned by the station's orientation before
    // being added to its position.
    ship->SetPosition(station->GetPosition() + so * vector3d(x, y, z));
    ship->SetOrient(rot * so);
    ship->SetVelocity(vector3d(0.0));
    space->AddBody(ship);
    ship->AIHoldPosition();
    LuaObject<Ship>::PushToLua(L, ship);
    return 1;
}

// The planet of the Lua class "Planet" at the index, as a terrain body.
TerrainBody* CheckPlanet(lua_State* L, int index) {
    // An object of that Lua class which is no TerrainBody gives null, and l_spawn_ship_landed
    // refuses it.
    return dynamic_cast<TerrainBody*>(static_cast<Body*>(LuaObjectBase::CheckFromLua(L, index, "Planet")));
}

// Null counts as not rocky, so callers may pass on the result of GetSystemBody without testing it
// first.
bool IsRocky(const SystemBody* body) {
    return body && body->GetSuperType() == SUPERTYPE_ROCKY_PLANET;
}

int l_spawn_ship_landed(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    TerrainBody* planet = CheckPlanet(L, 2);
    // The angles are in radians: they go unconverted to SetLandedOn, which
    // l_spawn_ship_landed_near feeds with results of atan2.
    const float latitude = LuaFiniteArgs::CheckFloat(L, 3, "latitude");
    const float longitude = LuaFiniteArgs::CheckFloat(L, 4, "longitude");
    if (!planet || !IsRocky(planet->GetSystemBody()))
        return luaL_error(L, "Body is not a rocky planet");
    auto* ship = new Ship(type->id);
    space->AddBody(ship);
    ship->SetLandedOn(planet, latitude, longitude);
    LuaObject<Ship>::PushToLua(L, ship);
    return 1;
}

int l_spawn_ship_landed_near(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    Body* near = LuaObject<Body>::CheckFromLua(L, 2);
    double minDist, maxDist;
    Distances(L, 3, minDist, maxDist);
    if (minDist > maxDist)
        return luaL_error(L, "min_dist must not be larger than max_dist");
    const Frame* frame = Frame::GetFrame(near->GetFrame());
    // A body in a non-rotating frame that has a rotating one is taken to the first child frame, so
    // it need not itself be in the rotating frame. Whatever frame results must still pass the test
    // below.
    if (frame && frame->HasRotFrame() && !frame->GetChildren().empty())
        frame = Frame::GetFrame(frame->GetChildren().front());
    if (!frame || !frame->IsRotFrame())
        return luaL_error(L, "Body must be in rotating frame");
    const SystemBody* sbody = frame->GetSystemBody();
    if (!IsRocky(sbody))
        return luaL_error(L, "Body is not on a rocky planet");
    // Both in metres (the distances are given in kilometres).
    if (sbody->radius.AsDouble() * EarthRadius < maxDist * 1000)
        return luaL_error(L, "max_dist too large for planet radius");
    Body* planet = frame->GetBody();
    const SystemBody* planetBody = planet ? planet->GetSystemBody() : nullptr;
    if (!planetBody)
        return luaL_error(L, "Body is not on a rocky planet");
    const vector3d n = near->GetPosition().Normalized();
    // u and v span the plane at right angles to n. The helper axis is x unless n lies close to it,
    // where the cross product would shrink towards zero and lose its direction. For n = (0, 1, 0),
    // u is (0, 0, 1) and v is (1, 0, 0).
    const vector3d u = (std::fabs(n.x) < 0.9 ? vector3d(1, 0, 0) : vector3d(0, 1, 0)).Cross(n).Normalized();
    const vector3d v = n.Cross(u);
    const vector3d q = RandomPointInRing(minDist * 1000, maxDist * 1000);
    // The ring lies flat on the plane touching the surface, and normalising brings its point back
    // to the sphere. The distance along the ground comes out slightly shorter than the one drawn:
    // on a radius of 6,000 km, 600 km becomes about 598 km.
    const vector3d p = (n * planetBody->GetRadius() + u * q.x + v * q.y).Normalized();
    // The y axis is the polar one, and longitude runs from z towards x: (0, 0, 1) gives 0 and 0,
    // while (1, 0, 0) gives a longitude of half pi.
    const float latitude = float(std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)));
    const float longitude = float(std::atan2(p.x, p.z));
    auto* ship = new Ship(type->id);
    space->AddBody(ship);
    ship->SetLandedOn(planet, latitude, longitude);
    LuaObject<Ship>::PushToLua(L, ship);
    return 1;
}

// The frame, position and velocity of a body placed in orbit about
// another body's frame, at a distance between the two.
void OrbitPlacement(Body* near, double minDist, double maxDist, FrameId& frame, vector3d& pos,
                    vector3d& vel) {
    frame = near->GetFrame();
    // An orbit is worked out in axes that do not turn with the planet, so a rotating frame is
    // swapped for its parent.
    if (const Frame* f = Frame::GetFrame(frame); f && f->IsRotFrame())
        frame = f->GetParent();
    // The distance is measured from the nearby body, while the velocity below belongs to an orbit
    // about the body of the frame. Both use this same frame, which the caller must set on the new
    // body too.
    pos = near->GetPositionRelTo(frame) + RandomPointOnSphere(minDist, maxDist);
    const Frame* f = Frame::GetFrame(frame);
    vel = LuaSpace::OrbitalVelocity(f ? f->GetSystemBody() : nullptr, pos);
}

int l_spawn_ship_orbit(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const ShipType* type = LuaSpace::CheckShipType(L, 1);
    Body* near = LuaObject<Body>::CheckFromLua(L, 2);
    double minDist, maxDist;
    Distances(L, 3, minDist, maxDist);
    // Checked before OrbitPlacement, which draws its random point from the two distances without
    // comparing them.
    if (minDist > maxDist)
        return luaL_error(L, "min_dist must not be larger than max_dist");
    FrameId frame;
    vector3d pos, vel;
    OrbitPlacement(near, minDist, maxDist, frame, pos, vel);
    auto* ship = new Ship(type->id);
    ship->SetFrame(frame);
    ship->SetPosition(pos);
    ship->SetVelocity(vel);
    space->AddBody(ship);
    LuaObject<Ship>::PushToLua(L, ship);
    return 1;
}

int l_spawn_cargo_near(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    // A mod's view of a value the game made (a CargoValue): the container
    // keeps that value, which no script changes through the view.
    LuaRights::ReadThrough(L, 1);
    luaL_checktype(L, 1, LUA_TTABLE);
    Body* near = LuaObject<Body>::CheckFromLua(L, 2);
    double minDist, maxDist;
    Distances(L, 3, minDist, maxDist);
    // A missing fifth argument means 86,400 seconds, one day. An argument that is there but is no
    // number, nil or a numeric string included, gives 0.
    const float lifetime =
        lua_gettop(L) >= 5
            ? (lua_type(L, 5) == LUA_TNUMBER ? LuaFiniteArgs::CheckFloat(L, 5, "lifetime") : 0.0f)
            : 86400.0f;
    if (minDist > maxDist)
        return luaL_error(L, "min_dist must not be larger than max_dist");
    // The cargo body asks the value for its name: one that names itself no
    // text is refused here, at the script's call.
    bool namesItself = false;
    {
        // The string lives in a block of its own because lua_error may leave by a long jump, which
        // runs no destructors. The message stays on the Lua stack, and the error is raised after
        // the block has ended.
        std::string why;
        namesItself = CargoBody::NameOf(L, 1, why);
        if (!namesItself) {
            // The script's position and the text are two stack values; joining them leaves the
            // single message that lua_error raises.
            luaL_where(L, 1);
            lua_pushfstring(L, "Space.SpawnCargoNear: the cargo value %s", why.c_str());
            lua_concat(L, 2);
        }
    }
    if (!namesItself)
        return lua_error(L);
    lua_getfield(L, 1, "model_name");
    // A number is not taken as a model name, and a missing or unsuitable field falls back to
    // "cargo". The text is copied before the pop, since Lua may free its string afterwards.
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    const std::string model = named ? lua_tostring(L, -1) : "cargo";
    lua_pop(L, 1);
    FrameId frame;
    vector3d pos, vel;
    OrbitPlacement(near, minDist, maxDist, frame, pos, vel);
    auto* cargo = new CargoBody(model.c_str(), LuaRef(L, 1), lifetime);
    cargo->SetFrame(frame);
    cargo->SetPosition(pos);
    cargo->SetVelocity(vel);
    space->AddBody(cargo);
    LuaObject<Body>::PushToLua(L, cargo);
    return 1;
}

} // namespace

namespace LuaSpace {

const luaL_Reg* SpawnFunctions() {
    // Static, because the caller receives a pointer to it. The pair of nulls ends the list, so a
    // new spawner goes above it.
    static const luaL_Reg functions[] = {
        {"SpawnShip", l_spawn_ship},
        {"SpawnShipNear", l_spawn_ship_near},
        {"SpawnShipDocked", l_spawn_ship_docked},
        {"SpawnShipParked", l_spawn_ship_parked},
        {"SpawnShipLanded", l_spawn_ship_landed},
        {"SpawnShipLandedNear", l_spawn_ship_landed_near},
        {"SpawnShipOrbit", l_spawn_ship_orbit},
        {"SpawnCargoNear", l_spawn_cargo_near},
        {nullptr, nullptr},
    };
    return functions;
}

} // namespace LuaSpace
