#include "lua/LuaVector3.h"

#include <bit>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "lua/LuaObject.h"
#include "lua/LuaValueType.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVectorArithmetic.h"

namespace LuaVector3 {

namespace {

const char* const TypeName = "Vector3";

using Arithmetic = LuaVectorArithmetic::Ops<vector3d, LuaVector3::CheckFromLua, LuaVector3::PushNewToLua>;

void PushVector(lua_State* L, const vector3d& v) {
    Arithmetic::Push(L, v);
}

// Constructor arguments from index first on: (x), (x, y, z) or (Vector2 [, z]).
vector3d ReadArguments(lua_State* L, int first) {
    if (const vector2d* w = LuaVector2::GetFromLua(L, first))
        return {w->x, w->y, luaL_optnumber(L, first + 1, 0.0)};
    const double x = luaL_checknumber(L, first);
    if (lua_isnone(L, first + 1))
        return vector3d(x);
    const double y = luaL_checknumber(L, first + 1);
    return {x, y, luaL_checknumber(L, first + 2)};
}

int l_new(lua_State* L) {
    PushVector(L, ReadArguments(L, 1));
    return 1;
}

int l_class_call(lua_State* L) {
    PushVector(L, ReadArguments(L, 2));
    return 1;
}

int l_instance_call(lua_State* L) {
    vector3d* v = LuaVector3::CheckFromLua(L, 1);
    *v = ReadArguments(L, 2);
    lua_pushvalue(L, 1);
    return 1;
}

const vector3d& Self(lua_State* L) {
    return *static_cast<const vector3d*>(lua_touserdata(L, 1));
}
const vector3d& Operand(lua_State* L) {
    return *static_cast<const vector3d*>(lua_touserdata(L, 2));
}

int m_normalized(lua_State* L) {
    PushVector(L, Self(L).Normalized());
    return 1;
}
int m_lengthSqr(lua_State* L) {
    lua_pushnumber(L, Self(L).LengthSqr());
    return 1;
}
int m_length(lua_State* L) {
    lua_pushnumber(L, Self(L).Length());
    return 1;
}
int m_dot(lua_State* L) {
    lua_pushnumber(L, Self(L).Dot(Operand(L)));
    return 1;
}
int m_cross(lua_State* L) {
    PushVector(L, Self(L).Cross(Operand(L)));
    return 1;
}

int l_tostring(lua_State* L) {
    const vector3d* v = LuaVector3::CheckFromLua(L, 1);
    lua_pushfstring(L, "Vector3(%f, %f, %f)", v->x, v->y, v->z);
    return 1;
}

// Division multiplies by the reciprocal, computed once.
int l_div(lua_State* L) {
    if (lua_isnumber(L, 1))
        return luaL_error(L, "cannot divide a scalar by a vector");
    const vector3d* v = LuaVector3::CheckFromLua(L, 1);
    if (!lua_isnumber(L, 2))
        return luaL_error(L, "Vector3 div not involving a vector (huh?)");
    const double inverse = 1.0 / lua_tonumber(L, 2);
    PushVector(L, *v * inverse);
    return 1;
}

int l_index(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "Expected Vector, but type is '%s'", luaL_typename(L, 2));
    const vector3d* v = LuaVector3::CheckFromLua(L, 1);
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    if (len == 1 && key[0] >= 'x' && key[0] <= 'z') {
        lua_pushnumber(L, (*v)[key[0] - 'x']);
        return 1;
    }
    return LuaValueType::PushMethod(L, 2);
}

// Only the key's first character is looked at.
int l_newindex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "Expected Vector3, but type is '%s'", luaL_typename(L, 2));
    vector3d* v = LuaVector3::CheckFromLua(L, 1);
    const char* key = lua_tostring(L, 2);
    if (key[0] < 'x' || key[0] > 'z')
        return luaL_error(L, "Index '%s' is not available: use 'x', 'y' or 'z'", key);
    (*v)[key[0] - 'x'] = luaL_checknumber(L, 3);
    return 0;
}

// The JSON form is the bit-pattern text of the three doubles. That form
// writes nothing for a zero vector, which would leave the saved value
// without content and make the save unloadable, so a zero vector (of either
// sign) is written out explicitly in the same form.
bool Serialize(lua_State* L, nlohmann::json& out) {
    const vector3d* v = LuaVector3::GetFromLua(L, -1);
    if (!v)
        return false;
    nlohmann::json value;
    VectorToJson(value, *v);
    if (value.is_null())
        value = fmt::format("({},{},{})", std::bit_cast<uint64_t>(v->x), std::bit_cast<uint64_t>(v->y),
                            std::bit_cast<uint64_t>(v->z));
    out = std::move(value);
    return true;
}

bool Deserialize(lua_State* L, const nlohmann::json& in) {
    vector3d v;
    JsonToVector(&v, in);
    PushVector(L, v);
    return true;
}

} // namespace

vector3d* PushNewToLua(lua_State* L) {
    return LuaValueType::PushNew<vector3d>(L, TypeName);
}

vector3d* CheckFromLua(lua_State* L, int index) {
    return static_cast<vector3d*>(LuaValueType::Check(L, index, TypeName));
}

vector3d* GetFromLua(lua_State* L, int index) {
    return static_cast<vector3d*>(LuaValueType::Test(L, index, TypeName));
}

void Register(lua_State* L) {
    static const LuaValueType::Method methods[] = {
        {"normalized", LuaValueType::Operand::None, m_normalized},
        {"normalised", LuaValueType::Operand::None, m_normalized},
        {"lengthSqr", LuaValueType::Operand::None, m_lengthSqr},
        {"length", LuaValueType::Operand::None, m_length},
        {"cross", LuaValueType::Operand::SameType, m_cross},
        {"dot", LuaValueType::Operand::SameType, m_dot},
        {nullptr, LuaValueType::Operand::None, nullptr},
    };
    static const luaL_Reg metamethods[] = {
        {"__tostring", l_tostring}, {"__add", Arithmetic::Add}, {"__sub", Arithmetic::Sub},
        {"__mul", Arithmetic::Mul}, {"__div", l_div},           {"__unm", Arithmetic::Unm},
        {"__index", l_index},       {"__newindex", l_newindex}, {"__call", l_instance_call},
        {nullptr, nullptr},
    };
    LuaValueType::Register(L, {TypeName, l_class_call, l_new, methods, metamethods});
    // Saved script state exists only in the game's state.
    if (Lua::manager && Lua::manager->GetLuaState() == L)
        LuaObjectBase::RegisterSerializer(TypeName, {Serialize, Deserialize});
}

} // namespace LuaVector3
