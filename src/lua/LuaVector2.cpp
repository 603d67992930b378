#include "lua/LuaVector2.h"

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "lua/LuaObject.h"
#include "lua/LuaValueType.h"
#include "lua/LuaVectorArithmetic.h"

namespace LuaVector2 {

namespace {

const char* const TypeName = "Vector2";

using Arithmetic = LuaVectorArithmetic::Ops<vector2d, LuaVector2::CheckFromLua, LuaVector2::PushNewToLua>;

void PushVector(lua_State* L, const vector2d& v) {
    Arithmetic::Push(L, v);
}

// (x [, y]) from index first on; x alone gives (x, x).
vector2d ReadArguments(lua_State* L, int first) {
    const double x = luaL_checknumber(L, first);
    return {x, luaL_optnumber(L, first + 1, x)};
}

int l_new(lua_State* L) {
    const double x = luaL_checknumber(L, 1);
    PushVector(L, {x, luaL_checknumber(L, 2)});
    return 1;
}

int l_class_call(lua_State* L) {
    PushVector(L, ReadArguments(L, 2));
    return 1;
}

int l_instance_call(lua_State* L) {
    vector2d* v = LuaVector2::CheckFromLua(L, 1);
    *v = ReadArguments(L, 2);
    lua_pushvalue(L, 1);
    return 1;
}

const vector2d& Self(lua_State* L) {
    return *static_cast<const vector2d*>(lua_touserdata(L, 1));
}

int m_normalized(lua_State* L) {
    PushVector(L, Self(L).Normalized());
    return 1;
}
int m_length(lua_State* L) {
    lua_pushnumber(L, Self(L).Length());
    return 1;
}
int m_lengthSqr(lua_State* L) {
    lua_pushnumber(L, Self(L).LengthSqr());
    return 1;
}
int m_rotate(lua_State* L) {
    PushVector(L, Self(L).Rotate(lua_tonumber(L, 2)));
    return 1;
}
int m_angle(lua_State* L) {
    lua_pushnumber(L, Self(L).Angle());
    return 1;
}
int m_left(lua_State* L) {
    PushVector(L, Self(L).Left());
    return 1;
}
int m_right(lua_State* L) {
    PushVector(L, Self(L).Right());
    return 1;
}

int l_tostring(lua_State* L) {
    const vector2d* v = LuaVector2::CheckFromLua(L, 1);
    lua_pushfstring(L, "Vector2(%f, %f)", v->x, v->y);
    return 1;
}

int l_div(lua_State* L) {
    if (lua_isnumber(L, 1))
        return luaL_error(L, "cannot divide a scalar by a vector");
    const vector2d* v = LuaVector2::CheckFromLua(L, 1);
    if (!lua_isnumber(L, 2))
        return luaL_error(L, "vector div not involving a vector (huh?)");
    PushVector(L, *v / double(lua_tonumber(L, 2)));
    return 1;
}

int l_index(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "Expected a string as argument, but type is '%s'", luaL_typename(L, 2));
    const vector2d* v = LuaVector2::CheckFromLua(L, 1);
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    if (len == 1 && (key[0] == 'x' || key[0] == 'y')) {
        lua_pushnumber(L, key[0] == 'x' ? v->x : v->y);
        return 1;
    }
    return LuaValueType::PushMethod(L, 2);
}

// The whole key must match.
int l_newindex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "Attempted to index Vector2 with a non-string type '%s'", luaL_typename(L, 2));
    vector2d* v = LuaVector2::CheckFromLua(L, 1);
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    if (len != 1 || (key[0] != 'x' && key[0] != 'y'))
        return luaL_error(L, "Index '%s' is not available: use 'x' or 'y'", key);
    (key[0] == 'x' ? v->x : v->y) = luaL_checknumber(L, 3);
    return 0;
}

bool Serialize(lua_State* L, nlohmann::json& out) {
    const vector2d* v = LuaVector2::GetFromLua(L, -1);
    if (!v)
        return false;
    VectorToJson(out, *v);
    return true;
}

// Exactly two numbers; a non-number element raises the JSON type error.
bool Deserialize(lua_State* L, const nlohmann::json& in) {
    if (!in.is_array() || in.size() != 2)
        return false;
    vector2d v;
    JsonToVector(&v, in);
    PushVector(L, v);
    return true;
}

} // namespace

vector2d* PushNewToLua(lua_State* L) {
    return LuaValueType::PushNew<vector2d>(L, TypeName);
}

vector2d* CheckFromLua(lua_State* L, int index) {
    return static_cast<vector2d*>(LuaValueType::Check(L, index, TypeName));
}

vector2d* GetFromLua(lua_State* L, int index) {
    return static_cast<vector2d*>(LuaValueType::Test(L, index, TypeName));
}

void Register(lua_State* L) {
    using LuaValueType::Operand;
    static const LuaValueType::Method methods[] = {
        {"normalized", Operand::None, m_normalized},
        {"normalised", Operand::None, m_normalized},
        {"length", Operand::None, m_length},
        {"lengthSqr", Operand::None, m_lengthSqr},
        {"rotate", Operand::Number, m_rotate},
        {"angle", Operand::None, m_angle},
        {"left", Operand::None, m_left},
        {"right", Operand::None, m_right},
        {nullptr, Operand::None, nullptr},
    };
    static const luaL_Reg metamethods[] = {
        {"__tostring", l_tostring}, {"__add", Arithmetic::Add}, {"__sub", Arithmetic::Sub},
        {"__mul", Arithmetic::Mul}, {"__div", l_div},           {"__unm", Arithmetic::Unm},
        {"__index", l_index},       {"__newindex", l_newindex}, {"__call", l_instance_call},
        {nullptr, nullptr},
    };
    LuaValueType::Register(L, {TypeName, l_class_call, l_new, methods, metamethods});
    if (Lua::manager && Lua::manager->GetLuaState() == L)
        LuaObjectBase::RegisterSerializer(TypeName, {Serialize, Deserialize});
}

} // namespace LuaVector2
