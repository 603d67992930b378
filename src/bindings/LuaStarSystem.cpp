/*
 * Gives scripts a view of star systems: their bodies, trade, politics and descriptions, a search
 * for neighbours, and an export to a Lua file. The functions take the system from argument 1
 * through CheckStarSystem and push their answer, with lists built by the shared PushList;
 * RegisterClass binds them to script names. Explore changes the system and ExportToLua writes a
 * file. The neighbour search and the export hold C++ objects while something may fail, so they
 * leave their error on the stack and return, and the wrapper Lua::RaisePushedError raises it once
 * those objects are gone.
 */
#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaGalaxyClasses.h"

#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "galaxy/Economy.h"
#include "galaxy/Faction.h"
#include "galaxy/Galaxy.h"
#include "galaxy/Polit.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaFileSystem.h"
#include "lua/LuaModFiles.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

StarSystem* CheckStarSystem(lua_State* L) {
    return LuaObject<StarSystem>::CheckFromLua(L, 1);
}

// The push callback must leave exactly one value on the stack: lua_rawseti takes that value and
// expects the table right below it. Indices start at 1, and an empty list gives an empty table.
template <typename List, typename Push>
int PushList(lua_State* L, const List& list, Push push) {
    lua_newtable(L);
    int i = 0;
    for (const auto& item : list) {
        push(item);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int l_get_station_paths(lua_State* L) {
    return PushList(L, CheckStarSystem(L)->GetSpaceStations(),
                    [L](const SystemBody* b) { LuaGalaxyClasses::PushPath(L, b->GetPath()); });
}

int l_get_body_paths(lua_State* L) {
    return PushList(L, CheckStarSystem(L)->GetBodies(),
                    [L](const RefCountedPtr<SystemBody>& b) { LuaGalaxyClasses::PushPath(L, b->GetPath()); });
}

int l_get_body_by_path(lua_State* L) {
    StarSystem* s = CheckStarSystem(L);
    const SystemPath* path = LuaObject<SystemPath>::CheckFromLua(L, 2);
    // Body indices start at 0, so a system of five bodies accepts 0 to 4. Just the body index of
    // the path is used here.
    if (path->bodyIndex >= s->GetBodies().size())
        return luaL_error(L, "the system has no body %d", int(path->bodyIndex));
    LuaObject<SystemBody>::PushToLua(L, s->GetBodies()[path->bodyIndex].Get());
    return 1;
}

int l_get_stars(lua_State* L) {
    return PushList(L, CheckStarSystem(L)->GetStars(),
                    [L](SystemBody* b) { LuaObject<SystemBody>::PushToLua(L, b); });
}

int l_get_jumpable(lua_State* L) {
    lua_newtable(L);
    // Counted apart from the bodies, so that skipped ones leave no gaps: a star, a planet and a
    // star fill places 1 and 2.
    int i = 0;
    for (const RefCountedPtr<SystemBody>& b : CheckStarSystem(L)->GetBodies())
        if (b->GetSuperType() == SUPERTYPE_STAR) {
            LuaObject<SystemBody>::PushToLua(L, b.Get());
            lua_rawseti(L, -2, ++i);
        }
    return 1;
}

int l_get_commodity_base_price_alterations(lua_State* L) {
    StarSystem* s = CheckStarSystem(L);
    const uint32_t id = Economy::GetCommodityId(luaL_checkstring(L, 2));
    const auto& levels = s->GetTradeLevels();
    // Id 0 and ids beyond the table read as 0, that is, no alteration of the price.
    lua_pushinteger(L, id != 0 && id < levels.size() ? levels[id] : 0);
    return 1;
}

int l_is_commodity_legal(lua_State* L) {
    StarSystem* s = CheckStarSystem(L);
    const uint32_t id = Economy::GetCommodityId(luaL_checkstring(L, 2));
    const auto& legal = s->GetCommodityLegality();
    // A commodity counts as legal unless the table has an entry that says otherwise, so id 0 and
    // ids past its end answer true.
    lua_pushboolean(L, id == 0 || id >= legal.size() || legal[id]);
    return 1;
}

// Answers -1 with the error of the filter (or of a class constructor) on the
// stack: the sectors and systems held here must be released before it is
// raised (RaisePushedError).
int l_get_nearby_systems(lua_State* L) {
    StarSystem* s = CheckStarSystem(L);
    const double distance = luaL_checknumber(L, 2);
    const bool filter = lua_gettop(L) > 2;
    if (filter)
        luaL_checktype(L, 3, LUA_TFUNCTION);
    // Surplus arguments are dropped, so the filter, if given, is at index 3 and the result table
    // comes right after the arguments.
    lua_settop(L, filter ? 3 : 2);
    lua_newtable(L);
    // An absolute index, because systems and filter calls are pushed above the table during the
    // loops.
    const int result = lua_gettop(L);
    Galaxy* galaxy = s->GetGalaxy();
    const SystemPath& here = s->GetPath();
    RefCountedPtr<const Sector> own = galaxy->GetSectorCache().GetOrGenerate(here);
    // The number of sectors to search in each direction, rounded up so that a partly covered
    // sector is included. A distance of 10 gives 2, hence a cube of 5 by 5 by 5, or 125 sectors.
    const int32_t r = int32_t(std::ceil(distance / 8.0));
    int n = 0;
    for (int32_t x = here.sectorX - r; x <= here.sectorX + r; x++)
        for (int32_t y = here.sectorY - r; y <= here.sectorY + r; y++)
            for (int32_t z = here.sectorZ - r; z <= here.sectorZ + r; z++) {
                RefCountedPtr<const Sector> sector =
                    galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, y, z));
                for (uint32_t k = 0; k < sector->systems.size(); k++) {
                    // The system itself is at distance 0 and would otherwise be in its own list.
                    if (x == here.sectorX && y == here.sectorY && z == here.sectorZ && k == here.systemIndex)
                        continue;
                    // Tested on the sector's data alone, before the full system is asked for, so
                    // systems out of range are not generated.
                    if (Sector::SystemDistance(own, here.systemIndex, sector, k) > distance)
                        continue;
                    RefCountedPtr<StarSystem> other =
                        galaxy->GetStarSystemCache().GetOrGenerate(SystemPath(x, y, z, k));
                    if (!other)
                        continue;
                    // A failure comes back as false with the error on the stack. Returning from
                    // here, rather than jumping, lets the references to sectors and systems be
                    // released.
                    if (!LuaGalaxyClasses::PushProtected(L, other.Get()))
                        return -1;
                    if (filter) {
                        // The filter gets a copy of the system. The call consumes the function and
                        // the copy, leaving the original under the answer, ready to be stored or
                        // dropped.
                        lua_pushvalue(L, 3);
                        lua_pushvalue(L, -2);
                        other.Reset();
                        // Protected, so an error in the filter cannot jump past the references
                        // held in these loops; it stays on top of the stack for the wrapper to
                        // raise.
                        if (lua_pcall(L, 1, 1, 0) != LUA_OK)
                            return -1;
                        // Lua's own rule applies: nil and false drop the system, while 0 and an
                        // empty string keep it.
                        const bool keep = lua_toboolean(L, -1);
                        lua_pop(L, 1);
                        if (!keep) {
                            // Removes the rejected system too, so the stack is level again for the
                            // next one.
                            lua_pop(L, 1);
                            continue;
                        }
                    }
                    lua_rawseti(L, result, ++n);
                }
            }
    return 1;
}

int l_system_distance_to(lua_State* L) {
    StarSystem* s = CheckStarSystem(L);
    SystemPath other;
    // A path is tried first without raising; what is no path must then be a StarSystem, or
    // CheckFromLua raises the error.
    if (const SystemPath* p = LuaObject<SystemPath>::GetFromLua(L, 2))
        other = *p;
    else
        other = LuaObject<StarSystem>::CheckFromLua(L, 2)->GetPath();
    // A path that names just a sector has no system to measure to.
    if (other.systemIndex == SystemPath::Unset)
        return luaL_error(L, "Cannot compare non-systemPaths");
    lua_pushnumber(L, LuaGalaxyClasses::Distance(L, *s->GetGalaxy(), s->GetPath(), other));
    return 1;
}

// Exports the system as a script named after it: the game's into the user
// folder's "exported_systems", a mod's below the mods' folder, where alone a
// mod writes.
int l_export_to_lua(LuaRights::Asker L) {
    const StarSystem* system = CheckStarSystem(L);
    // Decides both the folder and whether the mod limits below apply.
    const bool isGame = Lua::CallerIsGame(L);
    const std::string folder = isGame ? std::string("exported_systems")
                                      : std::string(LuaFileSystem::MOD_FOLDER) + "/exported_systems";
    // For a system whose name passes unchanged as Sol, the game writes exported_systems/Sol.lua.
    const std::string path = folder + "/" + FileSystem::SanitiseFileName(system->GetName()) + ".lua";
    if (!isGame) {
        // Counted with the mod's other files.
        uint64_t budget = 0;
        // Asked before anything is written. An empty text means no objection; any other becomes
        // the error message.
        const std::string refusal = LuaModFiles::Refusal(path, budget);
        if (!refusal.empty())
            return Lua::PushError(L, "could not export the system to user://%s: %s", path.c_str(),
                                  refusal.c_str());
    }
    // Failure is returned as a pushed error, so the path strings are destroyed before it is
    // raised. Success gives the script no value.
    if (!system->ExportToLua(path))
        return Lua::PushError(L, "could not write the exported system to user://%s/", folder.c_str());
    return 0;
}

int l_explore(lua_State* L) {
    StarSystem* s = CheckStarSystem(L);
    // The date it was explored on is shown with the system.
    s->ExploreSystem(lua_isnumber(L, 2) ? LuaFiniteArgs::CheckGameTime(L, 2, "time") : 0.0);
    return 0;
}

int a_system_name(lua_State* L) {
    lua_pushstring(L, CheckStarSystem(L)->GetName().c_str());
    return 1;
}

int a_other_names(lua_State* L) {
    return PushList(L, CheckStarSystem(L)->GetOtherNames(),
                    [L](const std::string& n) { lua_pushstring(L, n.c_str()); });
}

int a_system_path(lua_State* L) {
    LuaGalaxyClasses::PushPath(L, CheckStarSystem(L)->GetPath());
    return 1;
}

int a_system_seed(lua_State* L) {
    // Narrowed to a signed 32-bit number, so a seed above 2147483647 shows as negative: 4294967295
    // becomes -1.
    lua_pushinteger(L, int32_t(CheckStarSystem(L)->GetSeed()));
    return 1;
}

int a_lawlessness(lua_State* L) {
    lua_pushnumber(L, CheckStarSystem(L)->GetSysPolit().lawlessness.AsDouble());
    return 1;
}

int a_system_population(lua_State* L) {
    lua_pushnumber(L, CheckStarSystem(L)->GetTotalPop().AsDouble());
    return 1;
}

int a_faction(lua_State* L) {
    Faction* f = CheckStarSystem(L)->GetFaction();
    // Scripts see nil both for a missing faction and for the one that stands for having none.
    if (!f || f->id == Faction::NoFactionId)
        lua_pushnil(L);
    else
        LuaObject<Faction>::PushToLua(L, f);
    return 1;
}

int a_govtype(lua_State* L) {
    lua_pushstring(L, EnumStrings::GetString("PolitGovType", CheckStarSystem(L)->GetSysPolit().govType));
    return 1;
}

int a_explored(lua_State* L) {
    // Any state other than eUNEXPLORED counts as explored.
    lua_pushboolean(L, CheckStarSystem(L)->GetExplored() != eUNEXPLORED);
    return 1;
}

int a_number_of_stars(lua_State* L) {
    lua_pushinteger(L, CheckStarSystem(L)->GetNumStars());
    return 1;
}

int a_number_of_stations(lua_State* L) {
    // The size of the list behind GetStationPaths, so the two agree.
    lua_pushinteger(L, lua_Integer(CheckStarSystem(L)->GetSpaceStations().size()));
    return 1;
}

int a_number_of_bodies(lua_State* L) {
    lua_pushinteger(L, lua_Integer(CheckStarSystem(L)->GetBodies().size()));
    return 1;
}

int a_root_system_body(lua_State* L) {
    LuaObject<SystemBody>::PushToLua(L, CheckStarSystem(L)->GetRootBody());
    return 1;
}

int a_short_description(lua_State* L) {
    lua_pushstring(L, CheckStarSystem(L)->GetShortDescription().c_str());
    return 1;
}

int a_long_description(lua_State* L) {
    lua_pushstring(L, CheckStarSystem(L)->GetLongDescription().c_str());
    return 1;
}

int a_gov_description(lua_State* L) {
    lua_pushstring(L, Polit::GovernmentDescOf(CheckStarSystem(L)->GetSysPolit()));
    return 1;
}

int a_econ_description(lua_State* L) {
    lua_pushstring(L, Polit::EconomyNameOf(CheckStarSystem(L)->GetSysPolit()));
    return 1;
}

} // namespace

template <>
void LuaObject<StarSystem>::RegisterClass() {
    // GetNearbySystems and ExportToLua must stay wrapped in RaisePushedError: they answer -1 with
    // the error on the stack, which Lua does not itself understand as a result. The export is
    // wrapped in Asking as well, as it takes a LuaRights::Asker in place of a plain state.
    static const luaL_Reg methods[] = {
        {"GetStationPaths", l_get_station_paths},
        {"GetBodyPaths", l_get_body_paths},
        {"GetBodyByPath", l_get_body_by_path},
        {"GetStars", l_get_stars},
        {"GetJumpable", l_get_jumpable},
        {"GetCommodityBasePriceAlterations", l_get_commodity_base_price_alterations},
        {"IsCommodityLegal", l_is_commodity_legal},
        {"GetNearbySystems", Lua::RaisePushedError<l_get_nearby_systems>},
        {"DistanceTo", l_system_distance_to},
        {"ExportToLua", LuaRights::Asking<Lua::RaisePushedError<l_export_to_lua>>},
        {"Explore", l_explore},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {
        {"name", a_system_name},
        {"other_names", a_other_names},
        {"path", a_system_path},
        {"seed", a_system_seed},
        {"lawlessness", a_lawlessness},
        {"population", a_system_population},
        {"faction", a_faction},
        {"govtype", a_govtype},
        {"explored", a_explored},
        {"numberOfStars", a_number_of_stars},
        {"numberOfStations", a_number_of_stations},
        {"numberOfBodies", a_number_of_bodies},
        {"rootSystemBody", a_root_system_body},
        {"shortDescription", a_short_description},
        {"longDescription", a_long_description},
        {"govDescription", a_gov_description},
        {"econDescription", a_econ_description},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, attrs, nullptr);
}
