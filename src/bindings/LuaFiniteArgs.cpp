/*
 * Reads script arguments and raises Lua's argument error for a wrong type or a number out of
 * range, so a caller gets back only values that passed.
 */
#include "bindings/LuaFiniteArgs.h"

#include <cfloat>
#include <cmath>

#include "lua/LuaVector3.h"

namespace LuaFiniteArgs {

double CheckNumber(lua_State* L, int index, const char* name) {
    const double value = luaL_checknumber(L, index);
    if (!std::isfinite(value))
        Refuse(L, index, name);
    return value;
}

float CheckFloat(lua_State* L, int index, const char* name) {
    const double value = luaL_checknumber(L, index);
    // NaN fails the comparison too.
    if (!(std::fabs(value) <= double(FLT_MAX)))
        Refuse(L, index, name);
    return float(value);
}

vector3d CheckVector(lua_State* L, int index, const char* name) {
    const vector3d v = *LuaVector3::CheckFromLua(L, index);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        Refuse(L, index, name);
    return v;
}

double CheckGameTime(lua_State* L, int index, const char* name) {
    const double value = luaL_checknumber(L, index);
    // NaN fails this comparison as well, and so does exactly 9e12, because the bound itself is
    // excluded.
    if (!(std::fabs(value) < kMaxGameSeconds))
        luaL_argerror(L, index, lua_pushfstring(L, "%s must lie within +-9e12 seconds", name));
    return value;
}

int Refuse(lua_State* L, int index, const char* name) {
    // luaL_argerror does not return, so the checks above never go on to their own return statement
    // after a refusal.
    return luaL_argerror(L, index, lua_pushfstring(L, "%s must be finite", name));
}

} // namespace LuaFiniteArgs
