/*
 * Copies the loaded ship types into Lua tables and stores them as ShipDef in the registry's
 * CoreImports table. Register walks the definitions, PushDefinition fills one table per type, and
 * a read-only proxy takes that table's place before it is stored. The result is a snapshot: types
 * added or changed in C++ afterwards do not show up until Register runs again.
 */
#include "bindings/LuaShipDef.h"

#include "bindings/LuaJsonValue.h"
#include "core/EnumStrings.h"
#include "core/JsonUtils.h"
#include "lua/LuaViews.h"
#include "ship/ShipType.h"

namespace {

// Indexed by the thruster enum, so the order must follow its values; a swapped pair would file
// thrust under the wrong key.
const char* const kThrusterNames[THRUSTER_MAX] = {"REVERSE", "FORWARD", "UP", "DOWN", "LEFT", "RIGHT"};

void SetDefString(lua_State* L, const char* key, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

void SetDefNumber(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void SetInteger(lua_State* L, const char* key, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

// Replaces the table on top by its read-only proxy.
void MakeTopReadOnly(lua_State* L) {
    // The proxy is pushed above the table and lua_remove takes the table from beneath it, so the
    // stack height stays the same and callers can go on using -2.
    LuaViews::PushReadOnly(L, -1);
    lua_remove(L, -2);
}

void PushPerThruster(lua_State* L, const float values[THRUSTER_MAX]) {
    lua_createtable(L, 0, THRUSTER_MAX);
    for (int i = 0; i < THRUSTER_MAX; ++i)
        SetDefNumber(L, kThrusterNames[i], values[i]);
    MakeTopReadOnly(L);
}

// The type's file as the game data has it now, patches applied; nil when it
// can no longer be read.
void PushRaw(lua_State* L, const std::string& path) {
    const nlohmann::json raw = JsonUtils::LoadJsonDataFile(path);
    // Nesting is measured before the conversion, so data deeper than maxLuaJsonDepth becomes nil.
    // The caller's lua_setfield relies on one value being on top afterwards.
    if (JsonNestsDeeperThan(raw, maxLuaJsonDepth))
        lua_pushnil(L);
    else
        LuaPush(L, raw);
}

void PushDefinition(lua_State* L, const std::string& id, const ShipType& t) {
    lua_newtable(L);
    SetDefString(L, "id", id);
    SetDefString(L, "path", t.path);
    SetDefString(L, "name", t.name);
    SetDefString(L, "i18n_key", t.i18n_key);
    SetDefString(L, "shipClass", t.shipClass);
    SetDefString(L, "manufacturer", t.manufacturer);
    SetDefString(L, "modelName", t.modelName);
    SetDefString(L, "shieldModelName", t.shieldModelName);
    SetDefString(L, "cockpitName", t.cockpitName);
    const char* tag = EnumStrings::GetString("ShipTypeTag", int(t.tag));
    // The fallback covers a null name, from which a std::string cannot be made.
    SetDefString(L, "tag", tag ? tag : "NONE");
    SetDefNumber(L, "angularThrust", t.angularThrust);
    SetDefNumber(L, "equipCapacity", t.equipCapacity);
    SetInteger(L, "cargo", t.cargo);
    SetInteger(L, "hullMass", t.hullMass);
    SetInteger(L, "fuelTankMass", t.fuelTankMass);
    SetDefNumber(L, "basePrice", t.basePrice);
    SetInteger(L, "minCrew", t.minCrew);
    SetInteger(L, "maxCrew", t.maxCrew);
    SetInteger(L, "hyperdriveClass", t.hyperdriveClass);
    SetDefNumber(L, "effectiveExhaustVelocity", t.effectiveExhaustVelocity);
    SetDefNumber(L, "thrusterFuelUse", t.GetThrusterFuelUse());
    SetDefNumber(L, "frontCrossSec", t.frontCrossSec);
    SetDefNumber(L, "sideCrossSec", t.sideCrossSec);
    SetDefNumber(L, "topCrossSec", t.topCrossSec);
    SetDefNumber(L, "atmosphericPressureLimit", t.atmosphericPressureLimit);
    PushPerThruster(L, t.linearThrust);
    lua_setfield(L, -2, "linearThrust");
    PushPerThruster(L, t.linAccelerationCap);
    lua_setfield(L, -2, "linAccelerationCap");
    lua_newtable(L);
    for (const auto& [role, value] : t.roles) {
        lua_pushboolean(L, value);
        lua_setfield(L, -2, role.c_str());
    }
    // The proxy must replace the table before lua_setfield stores it; otherwise the definition
    // would hold the writable table.
    MakeTopReadOnly(L);
    lua_setfield(L, -2, "roles");
    PushRaw(L, t.path);
    lua_setfield(L, -2, "raw");
}

} // namespace

namespace LuaShipDef {

void Register(lua_State* L) {
    const int top = lua_gettop(L);
    lua_newtable(L);
    for (const auto& [id, type] : ShipType::definitions) {
        PushDefinition(L, id, type);
        MakeTopReadOnly(L);
        lua_setfield(L, -2, id.c_str());
    }
    MakeTopReadOnly(L);
    // luaL_getsubtable creates CoreImports if it is not there yet. The ShipDef proxy now lies
    // below it, so it is copied to the top for lua_setfield, and lua_settop drops what is left.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "CoreImports");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "ShipDef");
    lua_settop(L, top);
}

} // namespace LuaShipDef
