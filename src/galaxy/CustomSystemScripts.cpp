// The classes "CustomSystemBody" and "CustomSystem" of the custom-system
// definition scripts, and the values drawn for what a script left unset.
//
// Lua raises errors with longjmp, so the methods keep no C++ object that
// needs destruction alive across a call that may raise: whatever a method
// builds is owned by a script object or by the system at every moment.

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/DefinitionScripts.h"
#include "galaxy/FactionRegistry.h"
#include "galaxy/Galaxy.h"
#include "galaxy/StarSystemGenerators.h"
#include "lua/LuaConstants.h"
#include "lua/LuaFixed.h"
#include "lua/LuaManager.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaVector3.h"

#include <lua.hpp>

#include <cmath>
#include <stdexcept>

namespace {

constexpr const char* BODY = "CustomSystemBody";
constexpr const char* SYSTEM = "CustomSystem";

// The owning pointer inside a script object; null once handed on.
template <typename T>
T** Slot(lua_State* L, int index, const char* cls) {
    // The address of the pointer is returned, not the pointer itself, so that a caller can empty
    // the slot when it hands the object on.
    return static_cast<T**>(luaL_checkudata(L, index, cls));
}

// Gets the body a setter works on. A slot emptied by CustomSystem:bodies raises instead of giving
// null, since luaL_error does not return, so callers need no null test of their own.
CustomSystemBody* CheckBody(lua_State* L, int index = 1) {
    CustomSystemBody* body = *Slot<CustomSystemBody>(L, index, BODY);
    if (!body)
        luaL_error(L, "this CustomSystemBody already belongs to a system");
    return body;
}

CustomSystem* CheckSystem(lua_State* L) {
    CustomSystem* system = *Slot<CustomSystem>(L, 1, SYSTEM);
    if (!system)
        luaL_error(L, "this CustomSystem has already been added to a sector");
    return system;
}

double CheckFixedOrNumber(lua_State* L, int index) {
    const char* type = luaL_typename(L, index);
    if (lua_type(L, index) == LUA_TUSERDATA)
        return LuaFixed::CheckFromLua(L, index).AsDouble();
    if (lua_type(L, index) == LUA_TNUMBER)
        return lua_tonumber(L, index);
    return luaL_error(L, "Bad datatype. Expected fixed or float, got %s", type);
}

using DefinitionScripts::ReturnSelf;

// A member set from a fixed or a number; negative values are stored but logged.
int SetChecked(lua_State* L, fixed SystemBodyData::*member, const char* method) {
    CustomSystemBody* body = CheckBody(L);
    const double x = CheckFixedOrNumber(L, 2);
    if (x < 0)
        Log::Info("Error: Custom system definition: Value cannot be negative ({:f}) for {} : {}\n", x,
                  body->name, method);
    body->*member = fixed::FromDouble(x);
    return ReturnSelf(L);
}

// The same without the sign test, for angles, where a negative value such as a southern latitude
// is normal input.
int SetPlain(lua_State* L, fixed SystemBodyData::*member) {
    CustomSystemBody* body = CheckBody(L);
    body->*member = fixed::FromDouble(CheckFixedOrNumber(L, 2));
    return ReturnSelf(L);
}

// Makes one Lua function per line of the list: the first argument is the name scripts use and the
// one quoted in the log, the second the field written. CHECKED_SETTER(ocean_cover, volatileLiquid)
// defines l_body_ocean_cover, which stores into volatileLiquid; the two names need not match.
#define CHECKED_SETTER(method, member)                                                                       \
    int l_body_##method(lua_State* L) {                                                                      \
        return SetChecked(L, &SystemBodyData::member, #method);                                              \
    }

CHECKED_SETTER(radius, radius)
CHECKED_SETTER(mass, mass)
CHECKED_SETTER(semi_major_axis, semiMajorAxis)
CHECKED_SETTER(eccentricity, eccentricity)
CHECKED_SETTER(rotation_period, rotationPeriod)
CHECKED_SETTER(axial_tilt, axialTilt)
CHECKED_SETTER(metallicity, metallicity)
CHECKED_SETTER(volcanicity, volcanicity)
CHECKED_SETTER(atmos_density, atmosDensity)
CHECKED_SETTER(atmos_oxidizing, atmosOxidizing)
CHECKED_SETTER(ocean_cover, volatileLiquid)
CHECKED_SETTER(ice_cover, volatileIces)
CHECKED_SETTER(life, life)
#undef CHECKED_SETTER

int l_body_new(lua_State* L) {
    const char* name = luaL_checkstring(L, 2);
    const int type = LuaConstants::GetConstantFromArg(L, "BodyType", 3);
    if (type < SystemBodyType::GRAVPOINT || type > SystemBodyType::STARPORT_SURFACE)
        return luaL_error(L, "body '%s' does not have a valid type", name);
    // Fresh userdata holds arbitrary bytes. The slot is nulled before the metatable goes on,
    // because from then on the finaliser may run on it, and the body is created last, once no Lua
    // call that can raise remains.
    CustomSystemBody** slot = static_cast<CustomSystemBody**>(lua_newuserdata(L, sizeof(CustomSystemBody*)));
    *slot = nullptr;
    luaL_setmetatable(L, BODY);
    *slot = new CustomSystemBody;
    (*slot)->name = name;
    (*slot)->type = SystemBodyType::BodyType(type);
    return 1;
}

int l_body_seed(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    body->seed = luaL_checkunsigned(L, 2);
    // Any given seed counts, 0 included; in l_system_seed a 0 asks for a drawn one instead.
    body->wantRandomSeed = false;
    return ReturnSelf(L);
}

int l_body_radius_km(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    // Dividing by 6371 turns kilometres into the unit of the radius field: 12742 km is stored as
    // 2. This takes numbers only, not fixed values as radius does.
    body->radius = fixed::FromDouble(luaL_checknumber(L, 2) / 6371.0);
    return ReturnSelf(L);
}

int l_body_equatorial_to_polar_radius(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    const double ratio = CheckFixedOrNumber(L, 2);
    if (ratio < 1.0)
        return luaL_error(
            L, "Error: Custom system definition: Equatorial to Polar radius ratio cannot be less than 1.");
    if (ratio > 10000.0)
        return luaL_error(L, "Error: Custom system definition: Equatorial to Polar radius ratio cannot be "
                             "greater than 10000.0.");
    body->aspectRatio = fixed::FromDouble(ratio);
    return ReturnSelf(L);
}

int l_body_temp(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    body->averageTemp = int32_t(luaL_checkinteger(L, 2));
    body->CalcStarColor();
    return ReturnSelf(L);
}

int l_body_orbital_offset(lua_State* L) {
    // Keeps RandomiseUnsetValues from replacing the offset with a drawn angle. Scripts also reach
    // this function as longitude.
    CheckBody(L)->wantRandomOrbitalOffset = false;
    return SetPlain(L, &SystemBodyData::orbitalOffset);
}

int l_body_orbital_phase_at_start(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    const double phase = CheckFixedOrNumber(L, 2);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well. Zero is accepted, a full turn is not.
    if (!(phase >= 0.0 && phase < TWO_PI))
        return luaL_error(
            L, "Error: Custom system definition: Orbital phase at game start must be between 0 and 2 PI "
               "radians (including 0 but not 2 PI).");
    body->orbitalPhase = fixed::FromDouble(phase);
    body->wantRandomOrbitalPhase = false;
    return ReturnSelf(L);
}

int l_body_rotational_phase_at_start(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    const double phase = CheckFixedOrNumber(L, 2);
    if (!(phase >= 0.0 && phase < TWO_PI))
        return luaL_error(
            L, "Error: Custom system definition: Rotational phase at start must be between 0 and 2 PI "
               "radians (including 0 but not 2 PI).\n The rotational phase is the phase of the body's "
               "spin about it's axis at game start.");
    body->rotationPhase = fixed::FromDouble(phase);
    return ReturnSelf(L);
}

int l_body_inclination(lua_State* L) {
    return SetPlain(L, &SystemBodyData::inclination);
}

int l_body_height_map(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    const char* file = luaL_checkstring(L, 2);
    const lua_Integer fractal = luaL_checkinteger(L, 3);
    if (fractal != 0 && fractal != 1)
        return luaL_error(L, "invalid terrain fractal type");
    // JoinPathBelow reports a name it refuses by throwing. The result is carried out in a flag and
    // the Lua error raised after the handler has ended, because a longjmp out of the catch block
    // would skip the release of the exception.
    bool refused = false;
    try {
        body->heightMapFilename = FileSystem::JoinPathBelow("heightmaps", file);
    } catch (const std::invalid_argument&) {
        refused = true;
    }
    if (refused)
        return luaL_argerror(L, 2, "height map name must stay inside the heightmaps folder");
    body->heightMapFractal = uint32_t(fractal);
    return ReturnSelf(L);
}

int l_body_space_station_type(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    body->spaceStationType = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

// Scales to 255, drops the fraction and keeps the low eight bits: 1.0 gives 255, 0.85 gives 216
// (from 216.75), and 2.0 gives 510, which wraps to 254.
uint8_t ColourByte(double c) {
    return uint8_t(int64_t(float(c) * 255.0f) & 0xFF);
}

int l_body_rings(lua_State* L) {
    CustomSystemBody* body = CheckBody(L);
    // There are two forms of call. A boolean only sets the status, and with true the rings are
    // left to DecideRings in RandomiseUnsetValues; otherwise two radii and a colour table fix them
    // outright.
    if (lua_isboolean(L, 2)) {
        body->ringStatus =
            lua_toboolean(L, 2) ? CustomSystemBody::RINGS_WANTED : CustomSystemBody::RINGS_NONE;
        return ReturnSelf(L);
    }
    const double minRadius = CheckFixedOrNumber(L, 2);
    const double maxRadius = CheckFixedOrNumber(L, 3);
    luaL_checktype(L, 4, LUA_TTABLE);
    double rgba[4] = {0, 0, 0, 0.85};
    for (int i = 1; i <= 4; i++) {
        lua_rawgeti(L, 4, i);
        // Only the fourth component may be missing, and then the 0.85 set above stays; a nil among
        // the first three fails the number test below.
        if (i == 4 && lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isnumber(L, -1))
            return luaL_error(L, "ring colour component %d must be a number", i);
        rgba[i - 1] = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    // Nothing is written to the body until every argument has been read, so a call that raises
    // leaves its rings as they were.
    body->ringStatus = CustomSystemBody::RINGS_SET;
    body->ringsMinRadius = fixed::FromDouble(minRadius);
    body->ringsMaxRadius = fixed::FromDouble(maxRadius);
    body->ringsBaseColor =
        Color4ub(ColourByte(rgba[0]), ColourByte(rgba[1]), ColourByte(rgba[2]), ColourByte(rgba[3]));
    return ReturnSelf(L);
}

// Finalisers: delete the object a script object still owns.
template <typename T>
int DeleteOwned(T** slot) {
    // Deleting null does nothing, so an object whose slot was emptied by bodies or add_to_sector
    // stays with its new owner, and a second run of the finaliser has no effect.
    delete *slot;
    *slot = nullptr;
    return 0;
}

int l_body_gc(lua_State* L) {
    return DeleteOwned(Slot<CustomSystemBody>(L, 1, BODY));
}

int l_system_gc(lua_State* L) {
    return DeleteOwned(Slot<CustomSystem>(L, 1, SYSTEM));
}

int l_system_new(lua_State* L) {
    const char* name = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    int32_t types[4] = {0, 0, 0, 0};
    uint32_t count = 0;
    for (int i = 1; i <= 4; i++) {
        lua_rawgeti(L, 3, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, "system star %d is not a string constant", i);
        const int type = LuaConstants::GetConstantFromArg(L, "BodyType", lua_gettop(L));
        lua_pop(L, 1);
        // A GRAVPOINT ends the list as a nil does and is not counted: a list holding only
        // GRAVPOINT gives a system with no stars, and entries after it are ignored.
        if (type == SystemBodyType::GRAVPOINT)
            break;
        if (!SystemBodyType::IsStarType(type))
            return luaL_error(L, "system star %d does not have a valid star type", i);
        types[count++] = type;
    }
    CustomSystem** slot = static_cast<CustomSystem**>(lua_newuserdata(L, sizeof(CustomSystem*)));
    *slot = nullptr;
    luaL_setmetatable(L, SYSTEM);
    *slot = new CustomSystem;
    (*slot)->SetName(name);
    for (uint32_t i = 0; i < count; i++)
        (*slot)->primaryType[i] = types[i];
    (*slot)->numStars = count;
    return 1;
}

int l_system_seed(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->seed = luaL_checkunsigned(L, 2);
    system->wantRandomSeed = system->seed == 0;
    return ReturnSelf(L);
}

int l_system_explored(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->explored = lua_toboolean(L, 2);
    system->wantRandomExplored = false;
    return ReturnSelf(L);
}

int l_system_short_desc(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->shortDesc = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_system_long_desc(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->longDesc = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_system_faction(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    const char* name = luaL_checkstring(L, 2);
    CustomSystemRegistry* registry = CustomSystemRegistry::s_loadingCustomRegistry;
    if (!registry)
        return luaL_error(L, "custom systems can only be defined while the galaxy loads");
    FactionRegistry& factions = registry->GetGalaxy()->GetFactions();
    // A system still waiting for its faction is queued under its current name, so it must be taken
    // out before factionName changes; otherwise the old entry would stay when a script calls
    // faction twice.
    if (system->pendingIn)
        system->pendingIn->RemovePendingSystem(system, system->factionName);
    system->factionName = name;
    // Scripts may run before the factions are loaded. The name is then queued and cannot be
    // checked here; with factions loaded, an unknown name comes back as the entry with NoFactionId
    // and raises at once.
    if (factions.IsLoaded()) {
        Faction* faction = factions.FindByName(system->factionName);
        if (faction->id == Faction::NoFactionId)
            return luaL_argerror(L, 2, "Faction not found");
        system->faction = faction;
    } else {
        factions.AddPendingSystem(system, system->factionName);
    }
    return ReturnSelf(L);
}

int l_system_govtype(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->govType = LuaConstants::GetConstantFromArg(L, "PolitGovType", 2);
    return ReturnSelf(L);
}

int l_system_lawlessness(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->lawlessness = fixed::FromDouble(CheckFixedOrNumber(L, 2));
    system->wantRandomLawlessness = false;
    return ReturnSelf(L);
}

// The children of `parent`, `depth` levels below the primary, from the table
// at `table`: each body followed by tables of its own children. Each body
// joins the tree as soon as it is read.
void ReadChildren(lua_State* L, int table, CustomSystemBody* parent, CustomSystem* system, int depth) {
    // Each level leaves a table on the Lua stack while deeper ones are read, so room is reserved
    // per call; without it deep nesting could run past the stack.
    luaL_checkstack(L, 4, "body tree too deep");
    int i = 1;
    lua_rawgeti(L, table, i);
    // Tested only when the table has an entry, so an empty table one level too deep passes.
    // l_system_bodies starts at depth 1, for the primary's direct children.
    if (!lua_isnil(L, -1) && depth > SystemBody::MAX_ORBIT_DEPTH)
        luaL_error(L,
                   "custom system %s: its bodies orbit more than %d levels below the primary, more than a "
                   "saved game holds",
                   system->name.c_str(), SystemBody::MAX_ORBIT_DEPTH);
    while (!lua_isnil(L, -1)) {
        CustomSystemBody** slot = static_cast<CustomSystemBody**>(luaL_testudata(L, -1, BODY));
        if (!slot)
            luaL_error(L, "entry %d of a bodies table is not a CustomSystemBody", i);
        if (!*slot)
            luaL_error(L, "entry %d of a bodies table already belongs to a system", i);
        // The slot is emptied as the tree takes the body, with no Lua call in between, so the body
        // has one owner if a later entry raises. It also makes a body listed twice fail the test
        // above.
        CustomSystemBody* body = *slot;
        *slot = nullptr;
        parent->children.emplace_back(body);
        // The flat list holds a parent ahead of its children, and RandomiseUnsetValues and the
        // checks in l_system_add_to_sector go through it in this order.
        system->bodies.push_back(body);
        lua_pop(L, 1);
        lua_rawgeti(L, table, ++i);
        // Tables belong to the body read just before them, and several in a row add to the same
        // one. In {A, {B, C}, D} the bodies B and C become children of A, and D a sibling of A; a
        // table in first place is refused as not being a body.
        while (lua_istable(L, -1)) {
            ReadChildren(L, lua_gettop(L), body, system, depth + 1);
            lua_pop(L, 1);
            lua_rawgeti(L, table, ++i);
        }
    }
    lua_pop(L, 1);
}

int l_system_bodies(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    CustomSystemBody* primary = CheckBody(L, 2);
    // The bodies can be given only once, and a call that failed while reading the children counts,
    // since root is set before they are read.
    if (system->root)
        return luaL_error(L, "system %s already has its bodies", system->name.c_str());
    if (primary->type != SystemBodyType::GRAVPOINT && !SystemBodyType::IsStarType(primary->type))
        return luaL_error(L, "first body does not have a valid star type");
    if (primary->type != SystemBodyType::GRAVPOINT && primary->type != system->primaryType[0])
        return luaL_error(L, "first body type does not match the system's primary star type");
    // The last check before ownership moves: up to here a refused call leaves the primary with its
    // script object.
    luaL_checktype(L, 3, LUA_TTABLE);
    *Slot<CustomSystemBody>(L, 2, BODY) = nullptr;
    system->root.reset(primary);
    system->bodies.push_back(primary);
    ReadChildren(L, 3, primary, system, 1);
    const uint32_t stars = primary->CountStars();
    if (stars != system->numStars)
        return luaL_error(L,
                          "expected %u star(s) in system %s, but found %u (did you forget star types in "
                          "CustomSystem:new?)",
                          system->numStars, system->name.c_str(), stars);
    return ReturnSelf(L);
}

int l_system_other_names(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    system->otherNames.clear();
    if (lua_istable(L, 2)) {
        lua_pushnil(L);
        while (lua_next(L, 2)) {
            // lua_tostring rewrites a number in place. That is fine on this value, a copy on the
            // stack, but on the key it would confuse lua_next. Entries of other types are passed
            // over.
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
                system->otherNames.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    return ReturnSelf(L);
}

// Refuses (as a script error) a body the galaxy could not use.
void SanityCheck(lua_State* L, const CustomSystemBody& body) {
    if (body.type == SystemBodyType::GRAVPOINT || body.type == SystemBodyType::STARPORT_ORBITAL ||
        body.type == SystemBodyType::STARPORT_SURFACE) {
        if (body.name.empty())
            luaL_error(L, "custom system body with name not set!\n");
        return;
    }
    if (body.name.empty())
        luaL_error(L, "custom system body with name not set!\n");
    // One of radius and mass may be missing, at the price of a warning; only a body with neither
    // raises. Mass 1 with radius 0 passes.
    if (body.radius <= fixed()) {
        if (body.mass <= fixed())
            luaL_error(L, "custom system body '%s' with both radius ans mass left undefined!",
                       body.name.c_str());
        Log::Info("Warning: 'radius' is {:f} for body '{}'\n", body.radius.AsDouble(), body.name);
    }
    if (body.mass <= fixed())
        Log::Info("Warning: 'mass' is {:f} for body '{}'\n", body.mass.AsDouble(), body.name);
    if (body.averageTemp <= 0)
        Log::Info("Warning: 'averageTemp' is {} for body '{}'\n", body.averageTemp, body.name);
}

void DefaultBlackHoleRadius(CustomSystemBody& body) {
    if (body.type != SystemBodyType::STAR_S_BH && body.type != SystemBodyType::STAR_IM_BH &&
        body.type != SystemBodyType::STAR_SM_BH)
        return;
    // The Schwarzschild radius grows in proportion to the mass. A mass of 1000000 gives s = 4.24,
    // whose whole part 4 is the least radius kept: 3 is raised to 4 and 5 stays.
    const double s = body.mass.AsDouble() * 2.0 * 1474.9565530666664 / 6.955e8;
    const fixed n = fixed::FromInt(int64_t(s));
    if (body.radius < n) {
        Log::Info("Warning: Blackhole radius defaulted to Schwarzschild radius ({:f} Sol radii)\n", s);
        body.radius = n;
    }
}

int l_system_add_to_sector(lua_State* L) {
    CustomSystem* system = CheckSystem(L);
    for (CustomSystemBody* body : system->bodies) {
        SanityCheck(L, *body);
        DefaultBlackHoleRadius(*body);
    }
    const lua_Integer x = luaL_checkinteger(L, 2);
    const lua_Integer y = luaL_checkinteger(L, 3);
    const lua_Integer z = luaL_checkinteger(L, 4);
    const vector3d* pos = LuaVector3::CheckFromLua(L, 5);
    CustomSystemRegistry* registry = CustomSystemRegistry::s_loadingCustomRegistry;
    if (!registry)
        return luaL_error(L, "custom systems can only be defined while the galaxy loads");
    system->sectorX = int32_t(x);
    system->sectorY = int32_t(y);
    system->sectorZ = int32_t(z);
    system->pos = vector3f(float(pos->x) * 8.0f, float(pos->y) * 8.0f, float(pos->z) * 8.0f);
    // Has to follow the sector coordinates, which seed the draws, and precede CustomOrbitProblem,
    // so that drawn values are in place when the orbits are tested.
    CustomSystemRegistry::RandomiseUnsetValues(*system);
    // Like every broken definition, the error skips the file; the message is
    // pushed first, so that no string is alive when it is raised.
    bool refused = false;
    if (system->root) {
        if (const std::string problem = CustomOrbitProblem(*system->root); !problem.empty()) {
            // lua_error adds no position by itself, unlike luaL_error, so the script's file and
            // line are put in front here.
            luaL_where(L, 1);
            lua_pushfstring(L, "custom system %s: %s", system->name.c_str(), problem.c_str());
            lua_concat(L, 2);
            refused = true;
        }
    }
    if (refused)
        return lua_error(L);
    *Slot<CustomSystem>(L, 1, SYSTEM) = nullptr;
    // The slot is empty by now, so the finaliser cannot delete a system the registry owns, and a
    // later call through the script object fails in CheckSystem.
    registry->AddCustomSystem(SystemPath(system->sectorX, system->sectorY, system->sectorZ),
                              std::unique_ptr<CustomSystem>(system));
    return 0;
}

const luaL_Reg bodyMethods[] = {
    {"new", l_body_new},
    {"seed", l_body_seed},
    {"radius", l_body_radius},
    {"radius_km", l_body_radius_km},
    {"equatorial_to_polar_radius", l_body_equatorial_to_polar_radius},
    {"mass", l_body_mass},
    {"temp", l_body_temp},
    {"semi_major_axis", l_body_semi_major_axis},
    {"eccentricity", l_body_eccentricity},
    {"orbital_offset", l_body_orbital_offset},
    {"orbital_phase_at_start", l_body_orbital_phase_at_start},
    {"latitude", l_body_inclination},
    {"inclination", l_body_inclination},
    {"longitude", l_body_orbital_offset},
    {"rotation_period", l_body_rotation_period},
    {"rotational_phase_at_start", l_body_rotational_phase_at_start},
    {"axial_tilt", l_body_axial_tilt},
    {"height_map", l_body_height_map},
    {"metallicity", l_body_metallicity},
    {"volcanicity", l_body_volcanicity},
    {"atmos_density", l_body_atmos_density},
    {"atmos_oxidizing", l_body_atmos_oxidizing},
    {"ocean_cover", l_body_ocean_cover},
    {"ice_cover", l_body_ice_cover},
    {"space_station_type", l_body_space_station_type},
    {"life", l_body_life},
    {"rings", l_body_rings},
    {nullptr, nullptr},
};

const luaL_Reg systemMethods[] = {
    {"new", l_system_new},
    {"seed", l_system_seed},
    {"explored", l_system_explored},
    {"short_desc", l_system_short_desc},
    {"long_desc", l_system_long_desc},
    {"faction", l_system_faction},
    {"govtype", l_system_govtype},
    {"lawlessness", l_system_lawlessness},
    {"bodies", l_system_bodies},
    {"other_names", l_system_other_names},
    {"add_to_sector", l_system_add_to_sector},
    {nullptr, nullptr},
};

// Scales one 32-bit draw to a fraction of a full turn: 1073741824 is a quarter of the range and
// gives PI / 2. It uses exactly one draw, which the sequence in RandomiseUnsetValues relies on.
fixed DrawAngle(Random& rng) {
    return fixed::FromDouble(double(rng.Int32()) * (1.0 / 4294967296.0) * TWO_PI);
}

} // namespace

lua_State* CustomSystemRegistry::CreateLuaState() {
    lua_State* L = LuaMemoryLimit::NewState();
    Lua::OpenStandardLibs(L);
    LuaVector3::Register(L);
    LuaFixed::Register(L);
    LuaConstants::Register(L);
    // Shorthands for scripts: f(...) is fixed.new and v(...) is Vector3.New. Both classes must be
    // registered first, and each pop clears the class table left on the stack.
    lua_getglobal(L, "fixed");
    lua_getfield(L, -1, "new");
    lua_setglobal(L, "f");
    lua_pop(L, 1);
    lua_getglobal(L, "Vector3");
    lua_getfield(L, -1, "New");
    lua_setglobal(L, "v");
    lua_pop(L, 1);
    DefinitionScripts::RegisterClass(L, SYSTEM, systemMethods, l_system_gc);
    DefinitionScripts::RegisterClass(L, BODY, bodyMethods, l_body_gc);
    return L;
}

void CustomSystemRegistry::RandomiseUnsetValues(CustomSystem& system) {
    // The generator starts from a constant, not a clock, so that draws can repeat from run to run.
    // All bodies share it in list order: one without a seed takes its seed from whatever state the
    // bodies before it left.
    Random rng(0xABCD1234u);
    if (system.wantRandomSeed) {
        system.SeedRandom(rng);
        system.seed = rng.Int32();
        system.wantRandomSeed = false;
    }
    for (CustomSystemBody* body : system.bodies) {
        // Settled first, since the seed is one of the words the generator is restarted with below.
        if (body->wantRandomSeed)
            body->seed = rng.Int32();
        // Only a density set beforehand gets this factor; the one drawn for a gas giant further
        // down is assigned later and stays as drawn. A second run over the same system would apply
        // the factor again.
        if (body->atmosDensity != fixed())
            body->atmosDensity = body->atmosDensity * fixed(int64_t(0x139999999));
        const bool decideRings = body->ringStatus == CustomSystemBody::RINGS_RANDOM ||
                                 body->ringStatus == CustomSystemBody::RINGS_WANTED;
        const bool drawAtmosphere =
            body->type == SystemBodyType::PLANET_GAS_GIANT && body->atmosDensity == fixed();
        // Skipping here also leaves the generator as it is, so whether this body needs a draw
        // affects the seeds drawn for later bodies.
        if (!(body->wantRandomOrbitalOffset || body->wantRandomOrbitalPhase ||
              body->wantRandomArgOfPeriapsis || decideRings || drawAtmosphere))
            continue;
        // Restarting from the body's own seed and the sector makes its angles independent of its
        // neighbours in the list. Changing the words or their order changes the values drawn for
        // existing systems.
        const uint32_t words[5] = {body->seed, uint32_t(system.sectorX), uint32_t(system.sectorY),
                                   uint32_t(system.sectorZ), 0xABCD1234u};
        rng.seed(words, 5);
        // The order of the draws is part of the result. A skipped draw moves the next one up: when
        // a script set the offset, the phase takes the first number instead of the second.
        if (body->wantRandomOrbitalOffset)
            body->orbitalOffset = DrawAngle(rng);
        if (body->wantRandomOrbitalPhase)
            body->orbitalPhase = DrawAngle(rng);
        if (body->wantRandomArgOfPeriapsis)
            body->argOfPeriapsis = DrawAngle(rng);
        if (decideRings)
            body->DecideRings(body->ringStatus == CustomSystemBody::RINGS_WANTED);
        // Replaces both values, including an atmosOxidizing a script had set; Abs keeps either
        // from going below zero.
        if (drawAtmosphere) {
            body->atmosDensity = GeneratorMath::Abs(fixed(int64_t(0x10CCCCCCC)) +
                                                    fixed::FromInt(8) * GeneratorMath::SFixed(rng));
            body->atmosOxidizing =
                GeneratorMath::Abs(fixed(int64_t(0x4CCCCCCC)) * GeneratorMath::SFixed(rng));
        }
    }
}
