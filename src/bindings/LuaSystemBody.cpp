/*
 * Exposes the bodies of star systems to scripts as read-only attributes, with no methods. Two
 * macros produce the getters that just convert one number or truth value, while those for text,
 * paths and related objects are written out below them. The getters take the body from argument 1
 * through CheckSystemBody, and RegisterClass lists them by script name. Parent, nearestJumpable
 * and body also reach beyond the body itself, to the galaxy, the game clock and the running Space.
 */
#include "bindings/LuaGalaxyClasses.h"

#include "core/EnumStrings.h"
#include "core/GameClock.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaObject.h"
#include "world/Body.h"
#include "world/Space.h"
#include "world/WorldGame.h"

namespace {

SystemBody* CheckSystemBody(lua_State* L) {
    return LuaObject<SystemBody>::CheckFromLua(L, 1);
}

// Defines a getter named a_ plus the first argument. The expression is written in terms of b, the
// checked body, which exists just inside the macro. A getter made this way is out of scripts'
// reach until it has a row in RegisterClass.
#define NUMBER_ATTR(sbody_lname, expr)                                                                       \
    int a_##sbody_lname(lua_State* L) {                                                                      \
        const SystemBody* b = CheckSystemBody(L);                                                            \
        lua_pushnumber(L, (expr));                                                                           \
        return 1;                                                                                            \
    }
// The same pattern for a truth value, pushed as a Lua boolean.
#define BOOL_ATTR(sbody_lname, expr)                                                                         \
    int a_##sbody_lname(lua_State* L) {                                                                      \
        const SystemBody* b = CheckSystemBody(L);                                                            \
        lua_pushboolean(L, (expr));                                                                          \
        return 1;                                                                                            \
    }

// Some values are converted on the way out. The orbit's semi-major axis, periapsis and apoapsis
// are stored in astronomical units and multiplied by SystemBody::AU, and orbitPeriod turns seconds
// into days: 31,557,600 becomes 365.25. The rotation period and axial tilt go out in their stored
// units. A ring radius other than zero means rings. A station is orbital or on the surface
// according to its type, and a rocky body that is no primary planet counts as a moon.
NUMBER_ATTR(index, b->GetPath().bodyIndex)
NUMBER_ATTR(seed, b->seed)
NUMBER_ATTR(radius, b->GetRadius())
NUMBER_ATTR(mass, b->GetMassInKg())
NUMBER_ATTR(gravity, b->SurfaceGravity())
NUMBER_ATTR(escapeVelocity, b->CalcEscapeVelocity())
NUMBER_ATTR(meanDensity, b->CalcMeanDensity())
NUMBER_ATTR(averageTemp, b->averageTemp)
NUMBER_ATTR(surfacePressure, b->atmosPressure)
NUMBER_ATTR(metallicity, b->metallicity.AsDouble())
NUMBER_ATTR(volcanicity, b->volcanicity.AsDouble())
NUMBER_ATTR(volatileLiquid, b->volatileLiquid.AsDouble())
NUMBER_ATTR(volatileIces, b->volatileIces.AsDouble())
NUMBER_ATTR(atmosDensity, b->atmosDensity.AsDouble())
NUMBER_ATTR(atmosOxidizing, b->atmosOxidizing.AsDouble())
NUMBER_ATTR(life, b->life.AsDouble())
NUMBER_ATTR(agricultural, b->agricultural.AsDouble())
NUMBER_ATTR(population, b->population.AsDouble())
NUMBER_ATTR(semiMajorAxis, b->semiMajorAxis.AsDouble() * SystemBody::AU)
NUMBER_ATTR(periapsis, b->orbMin.AsDouble() * SystemBody::AU)
NUMBER_ATTR(apoapsis, b->orbMax.AsDouble() * SystemBody::AU)
NUMBER_ATTR(eccentricity, b->eccentricity.AsDouble())
NUMBER_ATTR(orbitPeriod, b->GetOrbit().Period() / 86400.0)
NUMBER_ATTR(rotationPeriod, b->rotationPeriod.AsDouble())
NUMBER_ATTR(axialTilt, b->axialTilt.AsDouble())
BOOL_ATTR(hasAtmosphere, b->IsAtmospheric())
BOOL_ATTR(isScoopable, b->CanScoopFuel())
BOOL_ATTR(hasRings, b->ringsMaxRadius != fixed())
BOOL_ATTR(isStation, b->GetSuperType() == SUPERTYPE_STARPORT)
BOOL_ATTR(isSpaceStation, b->GetSuperType() == SUPERTYPE_STARPORT && b->type == SystemBody::STARPORT_ORBITAL)
BOOL_ATTR(isGroundStation, b->GetSuperType() == SUPERTYPE_STARPORT && b->type == SystemBody::STARPORT_SURFACE)
BOOL_ATTR(isMoon, b->GetSuperType() == SUPERTYPE_ROCKY_PLANET && !b->IsPrimaryPlanet())
#undef NUMBER_ATTR
#undef BOOL_ATTR

int a_sbody_name(lua_State* L) {
    lua_pushstring(L, CheckSystemBody(L)->name.c_str());
    return 1;
}

int a_sbody_type(lua_State* L) {
    // Scripts get the name of the enum value, not its number, so they do not depend on the order
    // of the enum.
    lua_pushstring(L, EnumStrings::GetString("BodyType", CheckSystemBody(L)->type));
    return 1;
}

int a_sbody_super_type(lua_State* L) {
    lua_pushstring(L, EnumStrings::GetString("BodySuperType", CheckSystemBody(L)->GetSuperType()));
    return 1;
}

int a_sbody_path(lua_State* L) {
    LuaGalaxyClasses::PushPath(L, CheckSystemBody(L)->GetPath());
    return 1;
}

int a_astro_description(lua_State* L) {
    const std::string text = CheckSystemBody(L)->GetAstroDescription();
    // Pushed with its length, so the text is not cut at a zero byte.
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// A body whose system has gone asks a fresh copy of the system for its
// parent.
int a_parent(lua_State* L) {
    SystemBody* b = CheckSystemBody(L);
    // While the system is still there, the parent comes straight from it and nothing is generated.
    if (b->GetStarSystem()) {
        LuaObject<SystemBody>::PushToLua(L, b->GetParent());
        return 1;
    }
    // The system is looked up by the path without its body part, then the same body is found in
    // that copy by the full path. Without a galaxy, a system or a matching body, null is pushed in
    // place of a parent.
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::GetGalaxy();
    RefCountedPtr<StarSystem> system =
        galaxy ? galaxy->GetStarSystemCache().GetOrGenerate(b->GetPath().SystemOnly())
               : RefCountedPtr<StarSystem>();
    // This is another object than b, belonging to the fresh copy. The local reference to the
    // system keeps that copy alive while the parent is read and pushed.
    SystemBody* same = system ? system->BodyAt(b->GetPath()) : nullptr;
    LuaObject<SystemBody>::PushToLua(L, same ? same->GetParent() : nullptr);
    return 1;
}

int a_system(lua_State* L) {
    // Unlike a_parent, this asks for no fresh copy when the system has gone.
    LuaObject<StarSystem>::PushToLua(L, CheckSystemBody(L)->GetStarSystem());
    return 1;
}

int a_children(lua_State* L) {
    SystemBody* b = CheckSystemBody(L);
    lua_newtable(L);
    // Lua places start at 1 and follow the order of GetChildren; a body without children gives an
    // empty table.
    int i = 0;
    for (SystemBody* child : b->GetChildren()) {
        LuaObject<SystemBody>::PushToLua(L, child);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// At the running game's time; time 0 without a game.
int a_nearest_jumpable(lua_State* L) {
    SystemBody* b = CheckSystemBody(L);
    // The time matters because bodies move along their orbits, so the nearest one can change
    // between two reads.
    LuaObject<SystemBody>::PushToLua(L, b->GetNearestJumpable(GameClock::Now()));
    return 1;
}

// The simulated body of this path in the running game, or nil.
int a_body(lua_State* L) {
    SystemBody* b = CheckSystemBody(L);
    // Null when no game is running, which is why it is tested before the search by path.
    Space* space = World::CurrentSpace();
    LuaObject<Body>::PushToLua(L, space ? space->FindBodyForPath(b->GetPath()) : nullptr);
    return 1;
}

} // namespace

template <>
void LuaObject<SystemBody>::RegisterClass() {
    // The names on the left are what scripts use. The getters a_body and a_index show the two
    // cases to mind: body and physicsBody share one function, and a name made by a macro must
    // match its first argument exactly.
    static const luaL_Reg attrs[] = {
        {"index", a_index},
        {"name", a_sbody_name},
        {"type", a_sbody_type},
        {"superType", a_sbody_super_type},
        {"seed", a_seed},
        {"path", a_sbody_path},
        {"parent", a_parent},
        {"system", a_system},
        {"children", a_children},
        {"nearestJumpable", a_nearest_jumpable},
        {"body", a_body},
        {"physicsBody", a_body},
        {"radius", a_radius},
        {"mass", a_mass},
        {"gravity", a_gravity},
        {"escapeVelocity", a_escapeVelocity},
        {"meanDensity", a_meanDensity},
        {"averageTemp", a_averageTemp},
        {"surfacePressure", a_surfacePressure},
        {"metallicity", a_metallicity},
        {"volcanicity", a_volcanicity},
        {"volatileLiquid", a_volatileLiquid},
        {"volatileIces", a_volatileIces},
        {"atmosDensity", a_atmosDensity},
        {"atmosOxidizing", a_atmosOxidizing},
        {"life", a_life},
        {"agricultural", a_agricultural},
        {"population", a_population},
        {"hasAtmosphere", a_hasAtmosphere},
        {"isScoopable", a_isScoopable},
        {"hasRings", a_hasRings},
        {"astroDescription", a_astro_description},
        {"semiMajorAxis", a_semiMajorAxis},
        {"periapsis", a_periapsis},
        {"apoapsis", a_apoapsis},
        {"eccentricity", a_eccentricity},
        {"orbitPeriod", a_orbitPeriod},
        {"rotationPeriod", a_rotationPeriod},
        {"axialTilt", a_axialTilt},
        {"isStation", a_isStation},
        {"isSpaceStation", a_isSpaceStation},
        {"isGroundStation", a_isGroundStation},
        {"isMoon", a_isMoon},
        {nullptr, nullptr},
    };
    // Holds just the end marker, since this class offers attributes alone.
    static const luaL_Reg methods[] = {{nullptr, nullptr}};
    CreateClass(s_type, nullptr, methods, attrs, nullptr);
}
