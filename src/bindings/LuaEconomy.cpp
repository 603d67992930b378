/*
 * Copies the game's commodity and economy records into plain Lua tables for scripts. The list
 * functions build a table keyed by name, the lookups by id return one record, and both go through
 * the same two push functions. The tables are built afresh on each call, so a script's changes to
 * them do not reach the C++ data, and a script that needs them often should keep the result.
 */
#include "bindings/LuaEconomy.h"

#include "galaxy/Economy.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"

namespace {

// Expects the target table on top of the stack. The key and value push it down to -3, and the raw
// write pops both, leaving it on top for the next field.
void SetEconomyNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void SetEconomyString(lua_State* L, const char* key, const char* value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value);
    lua_rawset(L, -3);
}

void PushCommodity(lua_State* L, const Economy::Commodity& c) {
    lua_newtable(L);
    SetEconomyNumber(L, "id", c.id);
    SetEconomyNumber(L, "producer", c.producer);
    SetEconomyString(L, "name", c.name);
    SetEconomyString(L, "l10n_key", c.l10n_key);
    lua_pushstring(L, "inputs");
    lua_newtable(L);
    // Both input slots are written, whatever they hold, and land at the Lua indexes 1 and 2.
    for (int i = 0; i < 2; i++) {
        lua_newtable(L);
        SetEconomyNumber(L, "id", c.inputs[i].id);
        SetEconomyNumber(L, "amount", c.inputs[i].amount.AsDouble());
        lua_rawseti(L, -2, i + 1);
    }
    // The finished list is on top, its key "inputs" below it and the commodity table at -3, so one
    // write closes the nested table.
    lua_rawset(L, -3);
    SetEconomyNumber(L, "price", c.price);
}

void PushEconomy(lua_State* L, const Economy::EconomyType& e) {
    lua_newtable(L);
    SetEconomyNumber(L, "id", e.id);
    SetEconomyString(L, "name", e.name);
    lua_pushstring(L, "l10n_key");
    lua_newtable(L);
    // The order must match the slots of l10n_key: slot 0 is stored as "small" and slot 3 as
    // "huge".
    const char* sizes[4] = {"small", "medium", "large", "huge"};
    for (int i = 0; i < 4; i++)
        SetEconomyString(L, sizes[i], e.l10n_key[i]);
    lua_rawset(L, -3);
    lua_pushstring(L, "affinity");
    lua_newtable(L);
    SetEconomyNumber(L, "agricultural", e.affinity.agricultural.AsDouble());
    SetEconomyNumber(L, "industrial", e.affinity.industrial.AsDouble());
    SetEconomyNumber(L, "metallicity", e.affinity.metallicity.AsDouble());
    lua_rawset(L, -3);
    lua_pushstring(L, "generation");
    lua_newtable(L);
    SetEconomyNumber(L, "agricultural", e.generation.agricultural.AsDouble());
    SetEconomyNumber(L, "industrial", e.generation.industrial.AsDouble());
    SetEconomyNumber(L, "metallicity", e.generation.metallicity.AsDouble());
    SetEconomyNumber(L, "population", e.generation.population.AsDouble());
    SetEconomyNumber(L, "random", e.generation.random.AsDouble());
    lua_rawset(L, -3);
}

int l_get_commodities(lua_State* L) {
    lua_newtable(L);
    // Names serve as keys, so of two commodities with the same name the later one would replace
    // the earlier.
    for (const Economy::Commodity& c : Economy::GetCommodities()) {
        lua_pushstring(L, c.name);
        PushCommodity(L, c);
        lua_rawset(L, -3);
    }
    return 1;
}

int l_get_commodity_by_id(lua_State* L) {
    const uint32_t id = uint32_t(luaL_checkinteger(L, 1));
    PushCommodity(L, Economy::GetCommodityById(id));
    return 1;
}

int l_get_economies(lua_State* L) {
    lua_newtable(L);
    for (const Economy::EconomyType& e : Economy::GetEconomies()) {
        lua_pushstring(L, e.name);
        PushEconomy(L, e);
        lua_rawset(L, -3);
    }
    return 1;
}

int l_get_economy_by_id(lua_State* L) {
    const uint32_t id = uint32_t(luaL_checkinteger(L, 1));
    PushEconomy(L, Economy::GetEconomyById(id));
    return 1;
}

} // namespace

void LuaEconomy::Register(lua_State* L) {
    static const luaL_Reg methods[] = {
        {"GetCommodities", l_get_commodities},
        {"GetCommodityById", l_get_commodity_by_id},
        {"GetEconomies", l_get_economies},
        {"GetEconomyById", l_get_economy_by_id},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Economy");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr);
    // This write needs the import table at -3 and the key at -2, both left by
    // GetOrCreateCoreImport, with the new object on top.
    lua_rawset(L, -3);
    lua_settop(L, top);
}
