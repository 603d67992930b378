/*
 * Tests Lua values against kinds given as text and raises errors that point at the calling script.
 * The script function Check runs Matches and, on a mismatch, has PushExpected leave a message on
 * the stack, which ArgError turns into the final error. Refuse goes straight to ArgError with a
 * message of the caller's own.
 */
#include "lua/LuaArgChecks.h"

#include <cmath>

#include "lua/LuaObject.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaRun.h"

namespace {

bool IsOptional(std::string_view kind) {
    return !kind.empty() && kind.back() == '?';
}

// The result views the same characters without a copy, so for "Body?" the base "Body" is followed
// by '?' and not by a terminator.
std::string_view BaseKind(std::string_view kind) {
    return IsOptional(kind) ? kind.substr(0, kind.size() - 1) : kind;
}

bool MatchesBase(lua_State* L, int index, std::string_view kind) {
    const int type = lua_type(L, index);
    // An argument left out has the type LUA_TNONE and does not match here; the optional kinds do
    // accept it.
    if (kind == "nil")
        return type == LUA_TNIL;
    if (kind == "boolean")
        return type == LUA_TBOOLEAN;
    if (kind == "string")
        return type == LUA_TSTRING;
    if (kind == "table")
        return type == LUA_TTABLE;
    if (kind == "readable") {
        if (type == LUA_TTABLE)
            return true;
        const bool viewed = LuaRightsRecords::PushViewed(L, index);
        // PushViewed leaves a value on the stack only when it succeeds, so the pop has to depend
        // on its answer.
        lua_pop(L, viewed ? 1 : 0);
        return viewed;
    }
    if (kind == "function")
        return type == LUA_TFUNCTION;
    if (kind == "number" || kind == "finite" || kind == "integer") {
        if (type != LUA_TNUMBER)
            return false;
        const lua_Number number = lua_tonumber(L, index);
        if (kind == "number")
            return true;
        // Integral is judged by value, not by how Lua stores the number: 3.0 passes and 3.5 does
        // not. NaN and the infinities fail both kinds.
        return std::isfinite(number) && (kind == "finite" || std::floor(number) == number);
    }
    // Engine class names are short; a longer kind names no class.
    char name[64];
    if (kind.size() >= sizeof(name))
        return false;
    // Copied because the lookup takes a terminated string and the view has no terminator of its
    // own. The limit above leaves room for it: 63 characters at most.
    kind.copy(name, kind.size());
    name[kind.size()] = '\0';
    return LuaObjectBase::GetFromLua(L, index, name) != nullptr;
}

int l_check(lua_State* L) {
    const char* function = luaL_checkstring(L, 1);
    const int argument = int(luaL_checkinteger(L, 2));
    size_t length = 0;
    const char* kind = luaL_checklstring(L, 4, &length);
    if (LuaArgChecks::Matches(L, 3, std::string_view(kind, length)))
        return 0;
    LuaArgChecks::PushExpected(L, 3, std::string_view(kind, length));
    return LuaArgChecks::ArgError(L, argument, function);
}

int l_refuse_argument(lua_State* L) {
    const char* function = luaL_checkstring(L, 1);
    const int argument = int(luaL_checkinteger(L, 2));
    luaL_checkstring(L, 3);
    // Drops extra arguments, so that the message is on top, where ArgError reads it.
    lua_settop(L, 3);
    return LuaArgChecks::ArgError(L, argument, function);
}

} // namespace

namespace LuaArgChecks {

bool Matches(lua_State* L, int index, std::string_view kind) {
    if (IsOptional(kind) && lua_isnoneornil(L, index))
        return true;
    return MatchesBase(L, index, BaseKind(kind));
}

void PushDescription(lua_State* L, std::string_view kind) {
    const std::string_view base = BaseKind(kind);
    if (base == "finite")
        lua_pushliteral(L, "finite number");
    else if (base == "readable")
        lua_pushliteral(L, "table");
    else
        lua_pushlstring(L, base.data(), base.size());
    if (IsOptional(kind)) {
        lua_pushliteral(L, " or nil");
        lua_concat(L, 2);
    }
}

void PushExpected(lua_State* L, int index, std::string_view kind) {
    // Made absolute first, since the pushes below would shift a relative index to another value.
    index = lua_absindex(L, index);
    PushDescription(L, kind);
    lua_pushfstring(L, " expected, got %s", luaL_typename(L, index));
    lua_concat(L, 2);
}

int ArgError(lua_State* L, int argument, const char* function) {
    lua_Debug ar;
    const int level = Lua::ScriptLevel(L, 2, ar);
    if (level >= 0)
        luaL_where(L, level);
    else
        lua_pushliteral(L, "");
    lua_pushfstring(L, "bad argument #%d to '%s' (%s)", argument, function, lua_tostring(L, -2));
    // The stack holds message, place and formatted text; with the message removed, the other two
    // join into one string.
    lua_remove(L, -3);
    lua_concat(L, 2);
    return lua_error(L);
}

void Register(lua_State* L) {
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "ArgChecks");
    const luaL_Reg functions[] = {{"Check", l_check}, {"Refuse", l_refuse_argument}, {nullptr, nullptr}};
    luaL_newlib(L, functions);
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaArgChecks
