#include "bindings/LuaGunManager.h"

#include <cfloat>
#include <cmath>

#include "lua/LuaColor.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaVector2.h"
#include "ship/GunManager.h"
#include "world/Body.h"

namespace {

// Self and the argument count of a method named "GunManager.<name>". Raises
// before anything with a destructor lives on the caller's frame.
GunManager* CheckGunManager(lua_State* L, const char* name, int args) {
    const LuaObjectBase* wrapper = LuaObjectBase::ToWrapper(L, 1);
    if (wrapper && !wrapper->GetObject() && LuaObjectBase::Isa(L, wrapper, "GunManager"))
        luaL_error(L, "Invalid userdata accessed for function GunManager.%s", name);
    GunManager* self = LuaObject<GunManager>::CheckFromLua(L, 1);
    if (!self)
        luaL_error(L, "Invalid userdata accessed for function GunManager.%s", name);
    if (lua_gettop(L) < args + 1)
        luaL_error(L, "Invalid number of arguments for function GunManager.%s", name);
    return self;
}

uint32_t CheckIndex(lua_State* L, int index) {
    return uint32_t(luaL_checkinteger(L, index));
}

// A required number of the table at index t.
float FieldNumber(lua_State* L, int t, const char* key) {
    lua_getfield(L, t, key);
    if (!lua_isnumber(L, -1))
        luaL_error(L, "bad weapon field '%s' (number expected, got %s)", key, luaL_typename(L, -1));
    const float value = float(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

// What a weapon's numbers mean bounds them: each is checked as the table is
// read, so that no shot, heat or drawing of the weapon meets a number its
// sums cannot take (a NaN damage made a hull NaN, a negative one healed).
// The rpm is the manager's to judge (MountWeapon answers false).
struct FieldRange {
    double least;
    bool leastIncluded;
    double most;
    const char* words;
};

// Heat is a share of the overheat level; one shot brings a cold gun at
// most to it, so the heat the HUD shows stays a sum of a few shots.
constexpr double kMaxOverheat = 1e9;
// Lengths and widths of shots: their squares stay finite in single precision.
constexpr double kMaxShotMetres = 1e12;
constexpr FieldRange kNotNegative{0, true, FLT_MAX, "a finite number of at least 0"};
constexpr FieldRange kPositive{0, false, FLT_MAX, "a finite number above 0"};
constexpr FieldRange kOverheat{0, false, kMaxOverheat, "above 0 and at most 1e9"};
constexpr FieldRange kShotMetres{0, true, kMaxShotMetres, "0 to 1e12 metres"};

// The number of the field, within the range.
float FieldInRange(lua_State* L, int t, const char* key, const FieldRange& range) {
    lua_getfield(L, t, key);
    if (!lua_isnumber(L, -1))
        luaL_error(L, "bad weapon field '%s' (number expected, got %s)", key, luaL_typename(L, -1));
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // NaN fails every comparison.
    const bool aboveLeast = range.leastIncluded ? value >= range.least : value > range.least;
    if (!(aboveLeast && value <= range.most))
        luaL_error(L, "bad weapon field '%s' (%s expected, got %f)", key, range.words, value);
    return float(value);
}

bool FieldBool(lua_State* L, int t, const char* key, bool fallback) {
    lua_getfield(L, t, key);
    const bool value = lua_isnil(L, -1) ? fallback : lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

// An optional string of the table at index t, "" when absent. The string
// stays alive in the caller's table.
const char* OptionalString(lua_State* L, int t, const char* key) {
    lua_getfield(L, t, key);
    if (!lua_isnil(L, -1) && lua_type(L, -1) != LUA_TSTRING)
        luaL_error(L, "bad weapon field '%s' (string expected, got %s)", key, luaL_typename(L, -1));
    const char* value = lua_isnil(L, -1) ? "" : lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

// The weapon table at index t (plain values only: it is read before the
// C++ data is made, so no error skips a destructor).
struct RawWeapon {
    float rpm, heatPerShot, cooling, overheat;
    const char* model;
    const char* name;
    lua_Integer numBarrels;
    bool stagger;
    float damage, lifespan, speed, length, width;
    bool beam, mining;
    Color4ub color;
};

// The weapon's table may be a view a mod's script holds of a shared one
// (a table of the Weapons module).
RawWeapon PullWeapon(lua_State* L, int t) {
    LuaRights::ReadThrough(L, t);
    luaL_checktype(L, t, LUA_TTABLE);
    RawWeapon w{};
    w.rpm = FieldNumber(L, t, "rpm");
    w.overheat = FieldInRange(L, t, "overheat", kOverheat);
    w.heatPerShot = FieldInRange(L, t, "heatPerShot", {0, true, w.overheat, "0 to the overheat level"});
    w.cooling = FieldInRange(L, t, "cooling", kNotNegative);
    w.model = OptionalString(L, t, "model");
    w.name = OptionalString(L, t, "name");
    lua_getfield(L, t, "numBarrels");
    w.numBarrels = lua_isnil(L, -1) ? 1 : luaL_checkinteger(L, -1);
    lua_pop(L, 1);
    if (w.numBarrels < 1 || w.numBarrels > 255)
        luaL_error(L, "bad weapon field 'numBarrels' (1 to 255 expected)");
    w.stagger = FieldBool(L, t, "stagger", true);

    lua_getfield(L, t, "projectile");
    LuaRights::ReadThrough(L, -1);
    luaL_checktype(L, -1, LUA_TTABLE);
    const int p = lua_gettop(L);
    w.damage = FieldInRange(L, p, "damage", kNotNegative);
    w.lifespan = FieldInRange(L, p, "lifespan", kPositive);
    w.speed = FieldInRange(L, p, "speed", kNotNegative);
    w.length = FieldInRange(L, p, "length", kShotMetres);
    w.width = FieldInRange(L, p, "width", kShotMetres);
    w.beam = FieldBool(L, p, "beam", false);
    w.mining = FieldBool(L, p, "mining", false);
    lua_getfield(L, p, "color");
    w.color = *LuaColor::CheckFromLua(L, lua_gettop(L));
    lua_pop(L, 2);
    return w;
}

GunManager::WeaponData ToWeaponData(const RawWeapon& w) {
    GunManager::WeaponData d;
    d.rpm = w.rpm;
    d.heatPerShot = w.heatPerShot;
    d.cooling = w.cooling;
    d.overheat = w.overheat;
    d.type = w.beam ? 1 : 0;
    d.numBarrels = uint8_t(w.numBarrels);
    d.staggerBarrels = w.stagger;
    d.modelPath = w.model;
    d.name = w.name;
    d.projectile.damage = w.damage;
    d.projectile.lifespan = w.lifespan;
    d.projectile.speed = w.speed;
    d.projectile.length = w.length;
    d.projectile.width = w.width;
    d.projectile.color = w.color;
    d.projectile.beam = w.beam;
    d.projectile.mining = w.mining;
    return d;
}

int l_add_weapon_mount(lua_State* L) {
    GunManager* self = CheckGunManager(L, "AddWeaponMount", 3);
    const char* id = luaL_checkstring(L, 2);
    const char* tag = luaL_checkstring(L, 3);
    const vector2d gimbal = *LuaVector2::CheckFromLua(L, 4);
    // Angles off the mount's axis, whose tangents the manager keeps: below a
    // right angle once in single precision.
    if (!(gimbal.x >= 0 && float(gimbal.x) < 90.0f && gimbal.y >= 0 && float(gimbal.y) < 90.0f))
        return luaL_argerror(L, 4, "gimbal limits must be at least 0 and below 90 degrees");
    const bool added = self->AddWeaponMount(id, tag, vector2f(float(gimbal.x), float(gimbal.y)));
    lua_pushboolean(L, added);
    return 1;
}

int l_remove_weapon_mount(lua_State* L) {
    GunManager* self = CheckGunManager(L, "RemoveWeaponMount", 1);
    const char* id = luaL_checkstring(L, 2);
    const bool removed = self->RemoveWeaponMount(id);
    lua_pushboolean(L, removed);
    return 1;
}

int l_mount_weapon(lua_State* L) {
    GunManager* self = CheckGunManager(L, "MountWeapon", 2);
    const char* id = luaL_checkstring(L, 2);
    const RawWeapon raw = PullWeapon(L, 3);
    const bool mounted = self->MountWeapon(id, ToWeaponData(raw));
    lua_pushboolean(L, mounted);
    return 1;
}

int l_unmount_weapon(lua_State* L) {
    GunManager* self = CheckGunManager(L, "UnmountWeapon", 1);
    const char* id = luaL_checkstring(L, 2);
    self->UnmountWeapon(id);
    return 0;
}

int l_is_weapon_mounted(lua_State* L) {
    GunManager* self = CheckGunManager(L, "IsWeaponMounted", 1);
    const char* id = luaL_checkstring(L, 2);
    const bool mounted = self->IsWeaponMounted(id);
    lua_pushboolean(L, mounted);
    return 1;
}

int l_get_num_weapons(lua_State* L) {
    lua_pushinteger(L, CheckGunManager(L, "GetNumWeapons", 0)->GetNumWeapons());
    return 1;
}

int l_get_weapon_index_for_hardpoint(lua_State* L) {
    GunManager* self = CheckGunManager(L, "GetWeaponIndexForHardpoint", 1);
    const char* id = luaL_checkstring(L, 2);
    const uint32_t index = self->GetWeaponIndexForHardpoint(id);
    lua_pushnumber(L, lua_Number(index));
    return 1;
}

// The names of the group's weapons in their order ("" for one without a
// name); none for a group out of range.
int l_get_group_weapon_names(lua_State* L) {
    const GunManager* self = CheckGunManager(L, "GetGroupWeaponNames", 1);
    const uint32_t group = CheckIndex(L, 2);
    lua_newtable(L);
    if (group >= self->GetGroups().size())
        return 1;
    const auto& weapons = self->GetWeapons();
    lua_Integer n = 0;
    for (uint32_t i = 0; i < weapons.size(); ++i) {
        if (!self->GetGroups()[group].weapons.test(i))
            continue;
        lua_pushstring(L, weapons[i].data.name.c_str());
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int l_setup_default_groups(lua_State* L) {
    CheckGunManager(L, "SetupDefaultGroups", 0)->SetupDefaultGroups();
    return 0;
}

int l_assign_weapon_to_group(lua_State* L) {
    GunManager* self = CheckGunManager(L, "AssignWeaponToGroup", 2);
    self->AssignWeaponToGroup(CheckIndex(L, 2), CheckIndex(L, 3));
    return 0;
}

int l_remove_group(lua_State* L) {
    GunManager* self = CheckGunManager(L, "RemoveGroup", 1);
    self->RemoveGroup(CheckIndex(L, 2));
    return 0;
}

int l_set_group_target(lua_State* L) {
    GunManager* self = CheckGunManager(L, "SetGroupTarget", 2);
    const uint32_t group = CheckIndex(L, 2);
    Body* target = dynamic_cast<Body*>(LuaObjectBase::CheckFromLua(L, 3, "Body"));
    if (!target)
        luaL_error(L, "Invalid userdata accessed for function GunManager.SetGroupTarget");
    self->SetGroupTarget(group, target);
    return 0;
}

int l_set_group_firing(lua_State* L) {
    GunManager* self = CheckGunManager(L, "SetGroupFiring", 2);
    self->SetGroupFiring(CheckIndex(L, 2), lua_toboolean(L, 3));
    return 0;
}

int l_set_group_fire_without_targeting(lua_State* L) {
    GunManager* self = CheckGunManager(L, "SetGroupFireWithoutTargeting", 2);
    self->SetGroupFireWithoutTargeting(CheckIndex(L, 2), lua_toboolean(L, 3));
    return 0;
}

int l_is_firing(lua_State* L) {
    lua_pushboolean(L, CheckGunManager(L, "IsFiring", 0)->IsFiring());
    return 1;
}

int l_is_group_firing(lua_State* L) {
    GunManager* self = CheckGunManager(L, "IsGroupFiring", 1);
    lua_pushboolean(L, self->GetGroupFiring(CheckIndex(L, 2)));
    return 1;
}

} // namespace

template <>
void LuaObject<GunManager>::RegisterClass() {
    static const luaL_Reg methods[] = {
        {"AddWeaponMount", l_add_weapon_mount},
        {"RemoveWeaponMount", l_remove_weapon_mount},
        {"MountWeapon", l_mount_weapon},
        {"UnmountWeapon", l_unmount_weapon},
        {"IsWeaponMounted", l_is_weapon_mounted},
        {"GetNumWeapons", l_get_num_weapons},
        {"GetWeaponIndexForHardpoint", l_get_weapon_index_for_hardpoint},
        {"GetGroupWeaponNames", l_get_group_weapon_names},
        {"SetupDefaultGroups", l_setup_default_groups},
        {"AssignWeaponToGroup", l_assign_weapon_to_group},
        {"RemoveGroup", l_remove_group},
        {"SetGroupTarget", l_set_group_target},
        {"SetGroupFiring", l_set_group_firing},
        {"SetGroupFireWithoutTargeting", l_set_group_fire_without_targeting},
        {"IsFiring", l_is_firing},
        {"IsGroupFiring", l_is_group_firing},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, nullptr, nullptr);
}

namespace LuaGunManager {

void Register(lua_State*) {
    LuaObject<GunManager>::RegisterClass();
}

} // namespace LuaGunManager
