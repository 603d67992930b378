// Ship methods of type and appearance, hull and fuel, equipment, cargo,
// missiles and the ECM, and the function Create.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaShip.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"
#include "ship/GunManager.h"
#include "ship/Missile.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/CargoBody.h"

namespace {

using LuaShip::CheckShip;

// A ship type id at a stack index that names a defined type, else the
// error "Unknown ship type '<id>'".
const char* CheckShipTypeId(lua_State* L, int index) {
    const char* id = luaL_checkstring(L, index);
    if (!ShipType::FindDefinition(id))
        luaL_error(L, "Unknown ship type '%s'", id);
    return id;
}

// Argument 2 as a percentage: 100 when it is no number; values outside
// 0..100 are warned about and go on.
double PercentArgument(lua_State* L, const Ship* s, const char* method) {
    const double percent = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 100.0;
    if (percent < 0 || percent > 100)
        cv_lua_warn(L, "argument out of range: Ship{%s}:%s(%g)", s->GetLabel().c_str(), method, percent);
    return percent;
}

int l_create(lua_State* L) {
    const char* id = CheckShipTypeId(L, 1);
    LuaObject<Ship>::PushOwnedToLua(L, new Ship(id));
    return 1;
}

int l_get_ship_type(lua_State* L) {
    const std::string& name = CheckShip(L)->GetShipType()->name;
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int l_get_ship_class(lua_State* L) {
    const std::string& shipClass = CheckShip(L)->GetShipType()->shipClass;
    lua_pushlstring(L, shipClass.data(), shipClass.size());
    return 1;
}

int l_set_ship_type(lua_State* L) {
    Ship* s = CheckShip(L);
    const char* id = CheckShipTypeId(L, 2);
    s->SetShipType(id);
    s->UpdateLuaStats();
    return 0;
}

// A copy: changing it leaves the ship alone.
int l_get_skin(lua_State* L) {
    LuaObject<SceneGraph::ModelSkin>::PushToLua(L, CheckShip(L)->GetSkin());
    return 1;
}

int l_set_skin(lua_State* L) {
    Ship* s = CheckShip(L);
    const SceneGraph::ModelSkin* skin = LuaObject<SceneGraph::ModelSkin>::CheckFromLua(L, 2);
    s->SetSkin(*skin);
    return 0;
}

int l_ship_set_pattern(lua_State* L) {
    Ship* s = CheckShip(L);
    SceneGraph::Model* model = s->GetModel();
    if (!model || !model->SupportsPatterns())
        return 0;
    const lua_Integer index = lua_isnumber(L, 2) ? lua_tointeger(L, 2) : 0;
    if (index < 0 || index >= lua_Integer(model->GetNumPatterns()))
        return luaL_error(L, "This pattern does not exist for this ship");
    s->SetPattern(unsigned(index));
    return 0;
}

int l_set_label(lua_State* L) {
    Ship* s = CheckShip(L);
    const char* label = luaL_checkstring(L, 2);
    s->SetLabel(label);
    return 0;
}

int l_set_ship_name(lua_State* L) {
    Ship* s = CheckShip(L);
    const char* name = luaL_checkstring(L, 2);
    s->SetShipName(name);
    return 0;
}

int l_set_hull_percent(lua_State* L) {
    Ship* s = CheckShip(L);
    s->SetHullPercent(float(PercentArgument(L, s, "SetHullPercent")));
    return 0;
}

int l_set_fuel_percent(lua_State* L) {
    Ship* s = CheckShip(L);
    const double percent = PercentArgument(L, s, "SetFuelPercent");
    // Not a number empties the tank rather than storing a fuel no save takes.
    s->GetPropulsion()->thrusterFuel = std::isnan(percent) ? 0.0 : std::clamp(percent * 0.01, 0.0, 1.0);
    // A step of no time refreshes the fuel and total masses.
    s->TimeStepUpdate(StepContext{});
    return 0;
}

int l_update_equip_stats(lua_State* L) {
    CheckShip(L)->UpdateEquipStats();
    return 0;
}

int l_get_gun_temperature(lua_State* L) {
    Ship* s = CheckShip(L);
    const lua_Integer group = luaL_checkinteger(L, 2);
    const GunManager* guns = s->GetGuns();
    lua_pushnumber(L, guns && group >= 0 && group <= lua_Integer(UINT32_MAX)
                          ? guns->GetGunTemperature(uint32_t(group))
                          : 0.0);
    return 1;
}

int l_spawn_cargo(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaRights::ReadThrough(L, 2); // a view of a CargoValue, as in Space.SpawnCargoNear
    if (!lua_istable(L, 2)) {
        lua_pushboolean(L, false);
        return 1;
    }
    lua_getfield(L, 2, "model_name");
    const char* model = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cargo";
    const float lifetime = lua_isnoneornil(L, 3) ? 86400.0f : LuaFiniteArgs::CheckFloat(L, 3, "lifetime");
    const lua_Integer quantity = lua_isnoneornil(L, 4) ? 1 : luaL_checkinteger(L, 4);
    luaL_argcheck(L, quantity >= 1 && quantity <= 255, 4, "quantity 1 to 255 expected");
    bool named = false;
    {
        std::string why;
        named = CargoBody::NameOf(L, 2, why);
        if (!named)
            lua_pushfstring(L, "cargo without a working GetName: the value %s", why.c_str());
    }
    if (!named)
        return luaL_argerror(L, 2, lua_tostring(L, -1));
    // The model name stays alive in the table while the body is made.
    auto* cargo = new CargoBody(model, LuaRef(L, 2), lifetime, uint8_t(quantity));
    lua_pushboolean(L, s->SpawnCargo(cargo));
    return 1;
}

// The optional numbers of a missile table, each by its key.
struct MissileNumber {
    const char* key;
    float MissileDef::*field;
};
constexpr MissileNumber kMissileNumbers[] = {
    {"fuzeRadius", &MissileDef::fuzeRadius},
    {"warheadSize", &MissileDef::warheadSize},
    {"effectiveRadius", &MissileDef::effectiveRadius},
    {"chargeEffectiveness", &MissileDef::chargeEffectiveness},
    {"ecmResist", &MissileDef::ecmResist},
};
constexpr int kMissileNumberCount = int(std::size(kMissileNumbers));

// Launches a missile from a flying ship, aimed at the target when one is
// given: the missile, or nil when the ship is not flying. Every error is
// raised before the definition, which owns a string, is made.
int l_spawn_missile(lua_State* L) {
    Ship* s = CheckShip(L);
    Body* target = lua_isnoneornil(L, 3) ? nullptr : LuaObject<Body>::CheckFromLua(L, 3);
    LuaShip::RefuseInHyperspace(L, s, "SpawnMissile");
    LuaRights::ReadThrough(L, 2); // a view of a Weapons table
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_getfield(L, 2, "shipType");
    if (lua_isnil(L, -1))
        return luaL_error(L, "Ship:SpawnMissile() is missing a shipType value in the passed missile table!");
    if (!lua_isstring(L, -1))
        return luaL_argerror(L, 2, "shipType must be a string");
    const char* typeId = lua_tostring(L, -1); // kept alive on the stack
    float numbers[kMissileNumberCount];
    static const MissileDef defaults;
    for (int i = 0; i < kMissileNumberCount; ++i) {
        numbers[i] = defaults.*kMissileNumbers[i].field;
        lua_getfield(L, 2, kMissileNumbers[i].key);
        if (!lua_isnil(L, -1)) {
            if (!lua_isnumber(L, -1))
                return luaL_argerror(L, 2,
                                     lua_pushfstring(L, "number expected for %s", kMissileNumbers[i].key));
            numbers[i] = float(lua_tonumber(L, -1));
            // A negative or unbounded fuze, blast or power has no meaning.
            if (!std::isfinite(numbers[i]) || numbers[i] < 0)
                return luaL_argerror(
                    L, 2, lua_pushfstring(L, "%s must be finite and not negative", kMissileNumbers[i].key));
        }
        lua_pop(L, 1);
    }
    const ShipType* type = ShipType::FindDefinition(typeId);
    if (!type || type->tag != ShipTypeTag::MISSILE)
        return luaL_error(L, "Ship type '%s' is not a valid missile type", typeId);
    Missile* missile = nullptr;
    {
        MissileDef def;
        def.shipType = typeId;
        for (int i = 0; i < kMissileNumberCount; ++i)
            def.*kMissileNumbers[i].field = numbers[i];
        missile = s->SpawnMissile(def, target);
    }
    LuaObject<Missile>::PushToLua(L, missile);
    return 1;
}

int l_use_ecm(lua_State* L) {
    Ship* s = CheckShip(L);
    LuaShip::RefuseInHyperspace(L, s, "UseECM");
    switch (s->UseECM()) {
    case Ship::ECM_ACTIVATED:
        lua_pushboolean(L, true);
        lua_pushnumber(L, s->GetECMRechargeLeft());
        break;
    case Ship::ECM_RECHARGING:
        lua_pushboolean(L, false);
        lua_pushnumber(L, s->GetECMRechargeLeft());
        break;
    default:
        lua_pushboolean(L, false);
        lua_pushnil(L);
        break;
    }
    return 2;
}

int l_is_ecm_ready(lua_State* L) {
    lua_pushboolean(L, CheckShip(L)->GetECMRechargeLeft() == 0.0f);
    return 1;
}

} // namespace

const luaL_Reg* LuaShip::EquipmentMethods() {
    static const luaL_Reg methods[] = {
        {"Create", l_create},
        {"GetShipType", l_get_ship_type},
        {"GetShipClass", l_get_ship_class},
        {"SetShipType", l_set_ship_type},
        {"GetSkin", l_get_skin},
        {"SetSkin", l_set_skin},
        {"SetPattern", l_ship_set_pattern},
        {"SetLabel", l_set_label},
        {"SetShipName", l_set_ship_name},
        {"SetHullPercent", l_set_hull_percent},
        {"SetFuelPercent", l_set_fuel_percent},
        {"UpdateEquipStats", l_update_equip_stats},
        {"GetGunTemperature", l_get_gun_temperature},
        {"SpawnCargo", l_spawn_cargo},
        {"SpawnMissile", l_spawn_missile},
        {"UseECM", l_use_ecm},
        {"IsECMReady", l_is_ecm_ready},
        {nullptr, nullptr},
    };
    return methods;
}
