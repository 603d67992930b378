// The class "Faction" of the faction definition scripts, which run in a
// state of their own while the galaxy loads.
//
// Lua raises errors with longjmp: the methods keep no C++ object that needs
// destruction alive across a call that may raise.

#include "core/Log.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/DefinitionScripts.h"
#include "galaxy/Economy.h"
#include "galaxy/FactionRegistry.h"
#include "galaxy/Galaxy.h"
#include "lua/LuaConstants.h"
#include "lua/LuaManager.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaRun.h"

#include <lua.hpp>

#include <cstdio>

namespace {

// Metatable name shared by RegisterClass, l_new and the argument checks. The three must agree, or
// luaL_checkudata would reject the objects that l_new makes.
constexpr const char* FACTION = "Faction";

// What a script holds for one faction: a plain block inside a Lua userdata. Lua frees the block
// without running a C++ destructor, so l_gc does the clean-up.
struct Definition {
    // Owned by this block while registered is false; afterwards the registry owns it and this is a
    // borrowed pointer. Null until l_new has filled it in and again after l_gc.
    Faction* faction;
    bool registered;
    // Set by l_homeworld when neither search found a system; l_add_to_factions then leaves the
    // faction out without an error.
    bool skip;
};

// Raises a Lua error, and so does not return, when argument 1 is no Faction or l_gc has already
// dropped its faction. Callers can therefore use the pointer without a null test.
Definition* CheckDefinition(lua_State* L) {
    Definition* d = static_cast<Definition*>(luaL_checkudata(L, 1, FACTION));
    if (!d->faction)
        luaL_error(L, "this faction no longer exists");
    return d;
}

Faction* CheckFaction(lua_State* L) {
    return CheckDefinition(L)->faction;
}

using DefinitionScripts::ReturnSelf;

int l_new(lua_State* L) {
    // Argument 1 is ignored and the name is argument 2, as in a call with a colon. The string
    // stays on the Lua stack, so the pointer remains valid until it is copied below.
    const char* name = luaL_checkstring(L, 2);
    FactionRegistry* registry = FactionRegistry::s_loadingRegistry;
    if (!registry)
        return luaL_error(L, "factions can only be defined while the galaxy loads");
    // This allocation may raise, so it comes before the Faction exists and nothing can leak. The
    // fields are cleared before the metatable is attached, because l_gc may run on the block from
    // then on and must find null there.
    Definition* d = static_cast<Definition*>(lua_newuserdata(L, sizeof(Definition)));
    *d = {nullptr, false, false};
    luaL_setmetatable(L, FACTION);
    d->faction = new Faction(registry->GetGalaxy());
    d->faction->name = name;
    return 1;
}

int l_description_short(lua_State* L) {
    CheckFaction(L)->shortDescription = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_description(lua_State* L) {
    CheckFaction(L)->description = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_govtype_weight(lua_State* L) {
    Faction* f = CheckFaction(L);
    const char* typeName = luaL_checkstring(L, 2);
    const int32_t weight = int32_t(luaL_checkinteger(L, 3));
    const int type = LuaConstants::GetConstant(L, "PolitGovType", typeName);
    // Accepts 2 to 16 with one comparison: a type below 2 wraps to a huge unsigned value, so 1
    // becomes 4294967295 and is refused along with 17 and above.
    if (uint32_t(type - 2) > 14) {
        cv_lua_warn(L, "government type out of range: Faction{%s}:govtype_weight('%s', %d)", f->name.c_str(),
                    typeName, weight);
        return ReturnSelf(L);
    }
    if (weight < 0) {
        cv_lua_warn(L, "weight must be a positive integer: Faction{%s}:govtype_weight('%s', %d)",
                    f->name.c_str(), typeName, weight);
        return ReturnSelf(L);
    }
    // The total must stay the sum of the weights in the list: 30 and 70 give 100. Refused entries
    // return earlier and touch neither; a weight of 0 is listed but leaves the total as it is.
    f->govWeights.push_back({type, weight});
    f->govWeightTotal += weight;
    return ReturnSelf(L);
}

int l_homeworld(lua_State* L) {
    Definition* d = CheckDefinition(L);
    const int32_t x = int32_t(luaL_checkinteger(L, 2));
    const int32_t y = int32_t(luaL_checkinteger(L, 3));
    const int32_t z = int32_t(luaL_checkinteger(L, 4));
    const int32_t si = int32_t(luaL_checkinteger(L, 5));
    const int32_t bi = int32_t(luaL_checkinteger(L, 6));
    Faction* f = d->faction;
    f->hasHomeworld = true;
    // The last argument is the only difference between the two searches: the one with -1 runs only
    // if the one with +1 left the system index unset.
    f->FindHomeworld(x, y, z, si, bi, +1);
    if (f->homeworld.systemIndex == SystemPath::Unset)
        f->FindHomeworld(x, y, z, si, bi, -1);
    d->skip = f->homeworld.systemIndex == SystemPath::Unset;
    return ReturnSelf(L);
}

int l_foundingDate(lua_State* L) {
    CheckFaction(L)->foundingDate = luaL_checknumber(L, 2);
    return ReturnSelf(L);
}

int l_expansionRate(lua_State* L) {
    CheckFaction(L)->expansionRate = luaL_checknumber(L, 2);
    return ReturnSelf(L);
}

int l_military_name(lua_State* L) {
    CheckFaction(L)->militaryName = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_police_name(lua_State* L) {
    CheckFaction(L)->policeName = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_police_ship(lua_State* L) {
    CheckFaction(L)->policeShip = luaL_checkstring(L, 2);
    return ReturnSelf(L);
}

int l_illegal_goods_probability(lua_State* L) {
    Faction* f = CheckFaction(L);
    const char* commodity = luaL_checkstring(L, 2);
    const uint32_t probability = luaL_checkunsigned(L, 3);
    const uint32_t id = Economy::GetCommodityId(commodity);
    // The value was read as unsigned, so the upper bound is the only test needed: -1 arrives as
    // 4294967295 and is refused, and the cast to int prints it as -1 again.
    if (probability > 100) {
        cv_lua_warn(
            L, "argument (probability 0-100) out of range: Faction{%s}:IllegalGoodsProbability('%s', %d)",
            f->name.c_str(), commodity, int(probability));
        return ReturnSelf(L);
    }
    if (id == 0)
        cv_lua_warn(L, "Faction[%s]: Invalid commodity name %s passed to IllegalGoodsProbability.",
                    f->name.c_str(), commodity);
    // One entry is enough to make the table non-empty, and l_add_to_factions then adds no default
    // legalities. A script that sets one commodity has to set the others it cares about too.
    f->legality[id] = probability;
    return ReturnSelf(L);
}

uint8_t ChannelByte(double c) {
    // Cuts the fraction and keeps the low eight bits: 0.5 gives 127 and 1.0 gives 255. Values
    // outside 0 to 1 wrap instead of being clamped, so 1.1 gives 280 and ends as 24.
    return uint8_t(int64_t(float(c) * 255.0f) & 0xFF);
}

int l_colour(lua_State* L) {
    Faction* f = CheckFaction(L);
    const double r = luaL_checknumber(L, 2);
    const double g = luaL_checknumber(L, 3);
    const double b = luaL_checknumber(L, 4);
    f->colour = Color4ub(ChannelByte(r), ChannelByte(g), ChannelByte(b), 255);
    return ReturnSelf(L);
}

// Hands the faction to the registry that is loading. A faction to be skipped, or a call with no
// registry loading, is a quiet no-op; adding the same faction twice is an error unless it is
// marked to be skipped.
int l_add_to_factions(lua_State* L) {
    Definition* d = static_cast<Definition*>(luaL_checkudata(L, 1, FACTION));
    if (d->registered) {
        if (d->skip)
            return 0;
        return luaL_error(L, "faction '%s' already added\n", d->faction->name.c_str());
    }
    FactionRegistry* registry = FactionRegistry::s_loadingRegistry;
    if (d->skip || !d->faction || !registry)
        return 0;
    Faction* f = d->faction;
    // Defaults apply only if the script set no probability itself. The value is 32.32 fixed point,
    // so the shift leaves whole percent: a default legality of 0.25 gives 75. Commodities with a
    // legality of 1 or more get no entry.
    if (f->legality.empty())
        for (const Economy::Commodity& c : Economy::GetCommodities())
            if (c.default_legality < fixed::FromInt(1))
                f->legality[c.id] =
                    uint32_t(((fixed::FromInt(1) - c.default_legality) * fixed::FromInt(100)).v >> 32);
    // From here the unique_ptr and then the registry own the faction. The flag keeps l_gc from
    // deleting it a second time.
    d->registered = true;
    registry->Insert(std::unique_ptr<Faction>(f));
    return 0;
}

int l_claim(lua_State* L) {
    Faction* f = CheckFaction(L);
    const int32_t x = int32_t(luaL_checkinteger(L, 2));
    const int32_t y = int32_t(luaL_checkinteger(L, 3));
    const int32_t z = int32_t(luaL_checkinteger(L, 4));
    // The object itself counts as argument 1, so a call with only x, y and z has a top of 4 and
    // claims the whole sector. An explicit nil as the fifth argument counts as present and raises
    // an error.
    const uint32_t index = lua_gettop(L) < 5 ? Faction::WholeSectorClaim : uint32_t(luaL_checkinteger(L, 5));
    f->claims.push_back(SystemPath(x, y, z, index));
    return ReturnSelf(L);
}

int l_gc(lua_State* L) {
    Definition* d = static_cast<Definition*>(luaL_checkudata(L, 1, FACTION));
    if (!d->registered)
        delete d->faction;
    // Makes a method called on a collected object fail in CheckDefinition instead of using a
    // dangling pointer.
    d->faction = nullptr;
    return 0;
}

const luaL_Reg methods[] = {
    {"new", l_new},
    {"description_short", l_description_short},
    {"description", l_description},
    {"govtype_weight", l_govtype_weight},
    {"homeworld", l_homeworld},
    {"foundingDate", l_foundingDate},
    {"expansionRate", l_expansionRate},
    {"military_name", l_military_name},
    {"police_name", l_police_name},
    {"police_ship", l_police_ship},
    {"illegal_goods_probability", l_illegal_goods_probability},
    {"colour", l_colour},
    {"add_to_factions", l_add_to_factions},
    {"claim", l_claim},
    {nullptr, nullptr},
};

} // namespace

lua_State* FactionRegistry::CreateLuaState() {
    lua_State* L = LuaMemoryLimit::NewState();
    Lua::OpenStandardLibs(L);
    // The constants must be there before a script runs, because govtype_weight looks its type
    // names up in PolitGovType.
    LuaConstants::Register(L);
    DefinitionScripts::RegisterClass(L, FACTION, methods, l_gc);
    return L;
}

void FactionRegistry::LoadScripts() {
    // l_new and l_add_to_factions find their registry through this static, so it has to be set
    // before the first script runs.
    s_loadingRegistry = this;
    lua_State* L = CreateLuaState();
    DefinitionScripts::RunDirectory(L, m_directory, "Faction definition");
    // Closing the state collects the remaining userdata, so l_gc deletes the factions that were
    // defined but never added.
    lua_close(L);
    Log::Info("Number of factions added: {}", m_factions.size());
    // Anything cached while the scripts ran was generated before the set of factions was complete,
    // so it is dropped here.
    m_galaxy->ResetCaches();
    for (auto& [factionName, systems] : m_pendingSystems)
        for (CustomSystem* system : systems) {
            std::fprintf(stderr, "Custom system %s referenced unknown faction %s\n", system->name.c_str(),
                         factionName.c_str());
            // The back reference is cleared before the map itself is emptied, so no system goes on
            // pointing at its pending entry.
            system->pendingIn = nullptr;
        }
    m_pendingSystems.clear();
    s_loadingRegistry = nullptr;
    m_loaded = true;
}
