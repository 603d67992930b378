/*
 * Turns the route search's questions into calls on script objects. HasDrive fetches the drive
 * object through the player and keeps it in m_drive; MaximumRange and Duration then call methods
 * on that stored object, so HasDrive has to come first. The two call helpers note the stack height
 * on entry and restore it before returning.
 */
#include "game/views/LuaHyperdrive.h"

#include "lua/LuaRun.h"

#include <string>

namespace {

// Replaces the object on top of the stack by its method of that name; false
// (nothing left on the stack) when the object cannot be indexed.
bool PushMethod(lua_State* L, const char* method) {
    if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, method);
    lua_remove(L, -2);
    return true;
}

} // namespace

LuaHyperdrive::LuaHyperdrive(lua_State* L, std::function<void(lua_State*)> pushPlayer)
    : m_lua(L), m_pushPlayer(std::move(pushPlayer)) {}

LuaRef LuaHyperdrive::CallPlayerMethod(lua_State* L, const std::function<void(lua_State*)>& pushPlayer,
                                       const char* method) {
    const int top = lua_gettop(L);
    pushPlayer(L);
    if (lua_isnil(L, -1)) {
        LuaRef nil(L, -1);
        lua_settop(L, top);
        return nil;
    }
    // A second copy is pushed for PushMethod to turn into the function; the first stays below as
    // the argument.
    pushPlayer(L);
    if (!PushMethod(L, method)) {
        lua_settop(L, top);
        Lua::Fatal(std::string("The player cannot be asked for ") + method + "\n");
        lua_pushnil(L);
        LuaRef nil(L, -1);
        lua_settop(L, top);
        return nil;
    }
    // Lua wants the function under its argument: player, method becomes method, player.
    lua_insert(L, -2);
    cv_lua_checked_call(L, 1, 1);
    LuaRef result(L, -1);
    lua_settop(L, top);
    return result;
}

bool LuaHyperdrive::HasDrive() {
    m_drive = CallPlayerMethod(m_lua, m_pushPlayer, "GetInstalledHyperdrive");
    if (!m_drive.IsValid())
        return false;
    m_drive.PushCopyToStack();
    const bool has = !lua_isnil(m_lua, -1);
    lua_pop(m_lua, 1);
    return has;
}

float LuaHyperdrive::CallDriveNumber(const char* method, int extraArgs, const float* extra) {
    lua_State* L = m_lua;
    const int top = lua_gettop(L);
    m_drive.PushCopyToStack();
    if (!PushMethod(L, method)) {
        lua_settop(L, top);
        Lua::Fatal(std::string("The hyperdrive has no method ") + method + "\n");
        return 0.0f;
    }
    m_drive.PushCopyToStack();
    m_pushPlayer(L);
    for (int i = 0; i < extraArgs; ++i)
        lua_pushnumber(L, extra[i]);
    // Drive and player count as two: GetMaximumRange passes 2 arguments, GetDuration 4.
    cv_lua_checked_call(L, 2 + extraArgs, 1);
    // Tests the exact type, since lua_isnumber would also accept a string such as "12".
    if (lua_type(L, -1) != LUA_TNUMBER) {
        const std::string type = luaL_typename(L, -1);
        lua_settop(L, top);
        Lua::Fatal(std::string("The hyperdrive's ") + method + " answered " + type +
                   " instead of a number\n");
        return 0.0f;
    }
    // Negative and infinite durations pass through; the search reads them as a refused jump.
    const float value = float(lua_tonumber(L, -1));
    lua_settop(L, top);
    return value;
}

float LuaHyperdrive::MaximumRange() {
    return CallDriveNumber("GetMaximumRange", 0, nullptr);
}

float LuaHyperdrive::Duration(float distanceLy, float rangeLy) {
    const float args[2] = {distanceLy, rangeLy};
    return CallDriveNumber("GetDuration", 2, args);
}
