/*
 * Gives scripts the classes Faction and Galaxy. A faction's attributes check the object at
 * argument 1 and push one of its values. The galaxy's methods fetch sectors and systems from its
 * caches, which generate what they lack, and push the systems protected. When that push fails, the
 * method returns -1 with the error on the stack, so its counted pointers are released before
 * Lua::RaisePushedError raises the error. The Register functions at the end set up these two
 * classes and the other galaxy classes.
 */
#include "bindings/LuaGalaxyClasses.h"

#include "galaxy/Faction.h"
#include "galaxy/Galaxy.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"

template <>
const char* LuaObject<Faction>::s_type = "Faction";
// Null because the class has no parent; the same holds for Galaxy.
template <>
const char* LuaObject<Faction>::s_inherit = nullptr;
template <>
const char* LuaObject<Galaxy>::s_type = "Galaxy";
template <>
const char* LuaObject<Galaxy>::s_inherit = nullptr;

namespace {

Faction* CheckFaction(lua_State* L) {
    return LuaObject<Faction>::CheckFromLua(L, 1);
}

// Defines the getter a_<faction_lname> for a text member. The two names may differ:
// a_descriptionShort reads shortDescription. lua_pushstring copies the text, so the script's value
// does not depend on the faction.
#define STRING_ATTR(faction_lname, member)                                                                   \
    int a_##faction_lname(lua_State* L) {                                                                    \
        lua_pushstring(L, CheckFaction(L)->member.c_str());                                                  \
        return 1;                                                                                            \
    }
STRING_ATTR(name, name)
STRING_ATTR(descriptionShort, shortDescription)
STRING_ATTR(description, description)
STRING_ATTR(militaryName, militaryName)
STRING_ATTR(policeName, policeName)
#undef STRING_ATTR

int a_id(lua_State* L) {
    lua_pushnumber(L, CheckFaction(L)->id);
    return 1;
}

int a_has_homeworld(lua_State* L) {
    lua_pushboolean(L, CheckFaction(L)->hasHomeworld);
    return 1;
}

int a_homeworld(lua_State* L) {
    // The path is pushed even when hasHomeworld is false, so a script has to look at that
    // attribute first.
    LuaGalaxyClasses::PushPath(L, CheckFaction(L)->homeworld);
    return 1;
}

int a_founding_date(lua_State* L) {
    lua_pushnumber(L, CheckFaction(L)->foundingDate);
    return 1;
}

int a_expansion_rate(lua_State* L) {
    lua_pushnumber(L, CheckFaction(L)->expansionRate);
    return 1;
}

int a_radius(lua_State* L) {
    lua_pushnumber(L, CheckFaction(L)->Radius());
    return 1;
}

int a_police_ship(lua_State* L) {
    Faction* f = CheckFaction(L);
    // The default is written into the faction itself, so this read changes the object: afterwards
    // policeShip is no longer empty for other code either.
    if (f->policeShip.empty())
        f->policeShip = "courier_police";
    lua_pushstring(L, f->policeShip.c_str());
    return 1;
}

int a_colour(lua_State* L) {
    const Color4ub c = CheckFaction(L)->colour;
    // A new table on each read, with components from 0 to 255. A script that changes it does not
    // change the faction's colour.
    lua_newtable(L);
    const char* keys[4] = {"r", "g", "b", "a"};
    const uint8_t values[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; i++) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, keys[i]);
    }
    return 1;
}

Galaxy* CheckGalaxy(lua_State* L) {
    return LuaObject<Galaxy>::CheckFromLua(L, 1);
}

int l_get_sector(lua_State* L) {
    Galaxy* galaxy = CheckGalaxy(L);
    const int32_t x = int32_t(luaL_checkinteger(L, 2));
    const int32_t y = int32_t(luaL_checkinteger(L, 3));
    const int32_t z = int32_t(luaL_checkinteger(L, 4));
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, y, z));
    lua_newtable(L);
    for (uint32_t i = 0; i < sector->systems.size(); i++) {
        RefCountedPtr<StarSystem> system = galaxy->GetStarSystemCache().GetOrGenerate(SystemPath(x, y, z, i));
        // A skipped system leaves a gap instead of moving the later ones up, so entry i + 1 still
        // belongs to system index i.
        if (!system)
            continue;
        // Returning, rather than raising here, lets the sector and system pointers release their
        // objects. A direct lua_error would jump over their destructors.
        if (!LuaGalaxyClasses::PushProtected(L, system.Get()))
            return -1;
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int l_faction_get_star_system(lua_State* L) {
    Galaxy* galaxy = CheckGalaxy(L);
    const SystemPath path = *LuaObject<SystemPath>::CheckFromLua(L, 2);
    // Raised while no counted pointer exists yet, so the jump out of the function skips no
    // release.
    if (path.systemIndex == SystemPath::Unset && path.bodyIndex == SystemPath::Unset)
        return luaL_error(L, "Galaxy:GetStarSystem() path argument does not refer to a system");
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(path.SectorOnly());
    // A well-formed path may still name a system the sector does not have. With 3 systems the
    // indices 0 to 2 are valid, and index 3 gives nil rather than an error.
    if (path.systemIndex >= sector->systems.size()) {
        lua_pushnil(L);
        return 1;
    }
    RefCountedPtr<StarSystem> system = galaxy->GetStarSystemCache().GetOrGenerate(path.SystemOnly());
    return LuaGalaxyClasses::PushProtected(L, system.Get()) ? 1 : -1;
}

} // namespace

template <>
void LuaObject<Faction>::RegisterClass() {
    static const luaL_Reg attrs[] = {
        {"name", a_name},
        {"id", a_id},
        {"descriptionShort", a_descriptionShort},
        {"description", a_description},
        {"hasHomeworld", a_has_homeworld},
        {"homeworld", a_homeworld},
        {"foundingDate", a_founding_date},
        {"expansionRate", a_expansion_rate},
        {"radius", a_radius},
        {"militaryName", a_militaryName},
        {"policeName", a_policeName},
        {"policeShip", a_police_ship},
        {"colour", a_colour},
        {nullptr, nullptr},
    };
    // Factions have attributes only; the list holds just its end mark.
    static const luaL_Reg methods[] = {{nullptr, nullptr}};
    CreateClass(s_type, nullptr, methods, attrs, nullptr);
}

template <>
void LuaObject<Galaxy>::RegisterClass() {
    // Both methods can return -1 with an error on the stack, so they are registered through
    // RaisePushedError, which raises it once they have returned.
    static const luaL_Reg methods[] = {
        {"GetSector", Lua::RaisePushedError<l_get_sector>},
        {"GetStarSystem", Lua::RaisePushedError<l_faction_get_star_system>},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {{nullptr, nullptr}};
    CreateClass(s_type, nullptr, methods, attrs, nullptr);
}

// This and the functions below ignore their Lua state, because RegisterClass takes none.
void LuaGalaxyClasses::RegisterStarSystem(lua_State*) {
    LuaObject<StarSystem>::RegisterClass();
}

void LuaGalaxyClasses::RegisterSystemPath(lua_State*) {
    LuaObject<SystemPath>::RegisterClass();
}

void LuaGalaxyClasses::RegisterSystemBody(lua_State*) {
    LuaObject<SystemBody>::RegisterClass();
}

void LuaGalaxyClasses::RegisterFaction(lua_State*) {
    LuaObject<Faction>::RegisterClass();
}

void LuaGalaxyClasses::RegisterGalaxy(lua_State*) {
    LuaObject<Galaxy>::RegisterClass();
}
