// Ship methods of the hyperjump countdown.

#include <cmath>

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaShip.h"
#include "core/EnumStrings.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"
#include "ship/Ship.h"

namespace {

using LuaShip::CheckShip;

// The sound name under key in the table at index, or the default; a value
// that is present must be a string (a number is refused, not converted).
const char* SoundName(lua_State* L, int index, const char* key, const char* fallback) {
    lua_getfield(L, index, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    if (lua_type(L, -1) != LUA_TSTRING)
        luaL_argerror(L, index,
                      lua_pushfstring(L, "string expected for '%s', got %s", key, luaL_typename(L, -1)));
    const char* name = lua_tostring(L, -1);
    lua_pop(L, 1); // a string of the table stays alive with it
    return name;
}

// The galaxy's sector of the path, or null without a galaxy.
RefCountedPtr<const Sector> SectorOf(const SystemPath& path) {
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::GetGalaxy();
    if (!galaxy)
        return {};
    return galaxy->GetSectorCache().GetOrGenerate(path);
}

// Whether the path names a system its sector has: a jump anywhere else
// would arrive in no system at all.
bool NamesSystem(const SystemPath& path) {
    if (path.systemIndex == SystemPath::Unset)
        return false;
    RefCountedPtr<const Sector> sector = SectorOf(path);
    return sector && path.systemIndex < sector->systems.size();
}

int l_initiate_hyperjump_to(lua_State* L) {
    Ship* s = CheckShip(L);
    const SystemPath* dest = LuaObject<SystemPath>::CheckFromLua(L, 2);
    const int warmup = int(lua_tointegerx(L, 3, nullptr));
    // The duration keeps its fraction of a second.
    const double duration = lua_tonumberx(L, 4, nullptr);
    if (!std::isfinite(duration))
        return LuaFiniteArgs::Refuse(L, 4, "duration");
    if (lua_gettop(L) < 5 || !lua_istable(L, 5))
        return luaL_error(L, "Ship:InitiateHyperjumpTo() requires a sound table in argument 5.");
    const char* warmupSound = SoundName(L, 5, "warmup", "Hyperdrive_Charge");
    const char* abortSound = SoundName(L, 5, "abort", "Hyperdrive_Abort");
    const char* jumpSound = SoundName(L, 5, "jump", "Hyperdrive_Jump");
    LuaRef checks;
    if (lua_gettop(L) >= 6)
        checks = LuaRef(L, 6);
    const ShipJumpStatus status =
        NamesSystem(*dest) ? s->InitiateHyperjumpTo(*dest, warmup, duration,
                                                    {jumpSound, warmupSound, abortSound}, std::move(checks))
                           : ShipJumpStatus::SAFETY_LOCKOUT;
    lua_pushstring(L, EnumStrings::GetString("ShipJumpStatus", int(status)));
    return 1;
}

int l_abort_hyperjump(lua_State* L) {
    CheckShip(L)->AbortHyperjump();
    return 0;
}

// The destination and its system's name; nil before any jump was started.
int l_get_hyperspace_destination(lua_State* L) {
    const SystemPath dest = CheckShip(L)->GetHyperspaceData().dest;
    if (dest.systemIndex == SystemPath::Unset) {
        lua_pushnil(L);
        return 1;
    }
    LuaGalaxyClasses::PushPath(L, dest);
    if (NamesSystem(dest)) {
        const RefCountedPtr<const Sector> sector = SectorOf(dest);
        const std::string& name = sector->systems[dest.systemIndex].name;
        lua_pushlstring(L, name.data(), name.size());
    } else {
        lua_pushnil(L);
    }
    return 2;
}

int l_ship_get_hyperspace_countdown(lua_State* L) {
    lua_pushnumber(L, CheckShip(L)->GetHyperspaceData().countdown);
    return 1;
}

int l_ship_is_hyperspace_active(lua_State* L) {
    lua_pushboolean(L, CheckShip(L)->GetHyperspaceData().countdown > 0);
    return 1;
}

} // namespace

const luaL_Reg* LuaShip::HyperspaceMethods() {
    static const luaL_Reg methods[] = {
        {"InitiateHyperjumpTo", l_initiate_hyperjump_to},
        {"AbortHyperjump", l_abort_hyperjump},
        {"GetHyperspaceDestination", l_get_hyperspace_destination},
        {"GetHyperspaceCountdown", l_ship_get_hyperspace_countdown},
        {"IsHyperspaceActive", l_ship_is_hyperspace_active},
        {nullptr, nullptr},
    };
    return methods;
}
