/*
 * Gives scripts 32.32 fixed-point numbers as userdata with operators. Each operation unpacks its
 * arguments through CheckFromLua, computes on plain fixed values and wraps the result in a new
 * userdata, so existing values are not changed. Register must run first, since both unpacking and
 * wrapping look up the metatable by name.
 */
#include "lua/LuaFixed.h"

#include <cstring>

#include "lua/LuaInteger.h"

namespace LuaFixed {

namespace {

const char* const TypeName = "fixed";

// 3.1416 / 180 truncated to 32.32: the definition scripts' degree unit.
constexpr fixed DegreesToRadians(int64_t(0x477d257));

int l_new(lua_State* L) {
    // Fractions are cut off before dividing: (2.9, 2) makes 2/2, and a denominator of 0.5 becomes
    // 0 and raises the error below.
    const int64_t numerator = Lua::CheckTruncatedInteger(L, 1);
    const int64_t denominator = Lua::CheckTruncatedInteger(L, 2);
    if (denominator == 0)
        return luaL_error(L, "cannot construct a fixed-point value with a zero denominator");
    LuaFixed::PushToLua(L, fixed::FromFraction(numerator, denominator));
    return 1;
}

int l_deg2rad(lua_State* L) {
    // 180 degrees give raw 180 * 74961495 = 13493069100, just under 3.1416.
    LuaFixed::PushToLua(L, LuaFixed::CheckFromLua(L, 1) * DegreesToRadians);
    return 1;
}

int l_tostring(lua_State* L) {
    lua_pushfstring(L, "fixed(%f)", LuaFixed::CheckFromLua(L, 1).AsDouble());
    return 1;
}

// The operator is a template argument, so each instance is a plain lua_CFunction. Both operands
// must be "fixed": adding a Lua number raises an argument error.
template <fixed (*Op)(fixed, fixed)>
int Arithmetic(lua_State* L) {
    const fixed a = LuaFixed::CheckFromLua(L, 1);
    LuaFixed::PushToLua(L, Op(a, LuaFixed::CheckFromLua(L, 2)));
    return 1;
}
fixed Add(fixed a, fixed b) {
    return a + b;
}
fixed Sub(fixed a, fixed b) {
    return a - b;
}
fixed Mul(fixed a, fixed b) {
    return a * b;
}
// No check of the divisor: a zero divisor gives raw -1 or +1.
fixed Div(fixed a, fixed b) {
    return a / b;
}

template <bool (*Op)(fixed, fixed)>
int Comparison(lua_State* L) {
    // Lua calls __eq only for two userdata, so comparing with a number by == is false without
    // coming here.
    const fixed a = LuaFixed::CheckFromLua(L, 1);
    lua_pushboolean(L, Op(a, LuaFixed::CheckFromLua(L, 2)));
    return 1;
}
bool Eq(fixed a, fixed b) {
    return a == b;
}
bool Lt(fixed a, fixed b) {
    return a < b;
}
bool Le(fixed a, fixed b) {
    return a <= b;
}

int l_unm(lua_State* L) {
    LuaFixed::PushToLua(L, -LuaFixed::CheckFromLua(L, 1));
    return 1;
}

int l_tonumber(lua_State* L) {
    lua_pushnumber(L, LuaFixed::CheckFromLua(L, 1).AsDouble());
    return 1;
}

} // namespace

fixed CheckFromLua(lua_State* L, int index) {
    int64_t raw;
    std::memcpy(&raw, luaL_checkudata(L, index, TypeName), sizeof(raw));
    return fixed(raw);
}

void PushToLua(lua_State* L, fixed value) {
    // Stores the bare raw value, with the size and layout CheckFromLua copies out.
    std::memcpy(lua_newuserdata(L, sizeof(value.v)), &value.v, sizeof(value.v));
    luaL_setmetatable(L, TypeName);
}

void Register(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", l_new},
        {"deg2rad", l_deg2rad},
        {nullptr, nullptr},
    };
    static const luaL_Reg metamethods[] = {
        {"__tostring", l_tostring}, {"__add", Arithmetic<Add>}, {"__sub", Arithmetic<Sub>},
        {"__mul", Arithmetic<Mul>}, {"__div", Arithmetic<Div>}, {"__unm", l_unm},
        {"__eq", Comparison<Eq>},   {"__lt", Comparison<Lt>},   {"__le", Comparison<Le>},
        {"tonumber", l_tonumber},   {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    lua_setglobal(L, "fixed");

    luaL_newmetatable(L, TypeName);
    luaL_setfuncs(L, metamethods, 0);
    // With this field false, a script's getmetatable returns false and its setmetatable raises an
    // error.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    // The metatable is its own __index, which is how value:tonumber() is found.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

} // namespace LuaFixed
