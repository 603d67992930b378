/*
 * Connects Lua functions to signals and keeps the connection handles, so that a script can
 * disconnect by passing the function again. Connect captures the function in a slot and Record
 * files the handle in the registry under that function; Disconnect and Uninit walk those arrays.
 * InitRegistry has to come first.
 */
#include "bindings/LuaInputCallbacks.h"

#include "bindings/LuaInputValues.h"
#include "lua/LuaRef.h"
#include "lua/LuaRun.h"

using namespace LuaInputValues;

namespace {

// The registry lives in the Lua registry under this address, so nothing
// outlives the Lua state.
const char s_registryKey = 0;

// Leaves the registry table on the stack only when it returns true, and the caller then pops it.
// On false the stack is unchanged.
bool PushRegistry(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &s_registryKey);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Appends a callback value for the connection to the function's array.
void Record(lua_State* L, int fnIndex, sigc::connection connection) {
    if (!PushRegistry(L)) {
        // Without a registry nothing could find this connection again, so it is undone
        // immediately.
        connection.disconnect();
        return;
    }
    lua_pushvalue(L, fnIndex);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, fnIndex);
        lua_pushvalue(L, -2);
        // The stack holds registry, array, function and array copy, so -4 is the registry. The
        // original array stays on top for the append.
        lua_rawset(L, -4);
    }
    const int length = int(lua_rawlen(L, -1));
    Push<LuaInputCallback>(L, CallbackType, connection);
    // Connecting a function twice appends a second handle, so it is called twice per signal and
    // one Disconnect removes both.
    lua_rawseti(L, -2, length + 1);
    lua_pop(L, 2);
}

// Disconnects the callbacks in the array on top of the stack.
void DisconnectArray(lua_State* L) {
    const int count = int(lua_rawlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        if (void* memory = Test(L, -1, CallbackType))
            static_cast<LuaInputCallback*>(memory)->connection.disconnect();
        lua_pop(L, 1);
    }
}

// A nil can never be a registry key: refuse it before anything is connected.
void CheckConnectable(lua_State* L, int fnIndex) {
    if (lua_isnil(L, fnIndex))
        luaL_argerror(L, fnIndex, "function expected, got nil");
}

} // namespace

namespace LuaInputCallbacks {

void InitRegistry(lua_State* L) {
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &s_registryKey);
}

void Connect(lua_State* L, int fnIndex, sigc::signal<void()>& signal) {
    fnIndex = lua_absindex(L, fnIndex);
    CheckConnectable(L, fnIndex);
    // The slot captures this reference by value, which keeps the function from being collected
    // while it is connected.
    LuaRef function(L, fnIndex);
    sigc::connection connection = signal.connect([function]() {
        lua_State* state = function.GetLua();
        function.PushCopyToStack();
        cv_lua_checked_call(state, 0, 0);
    });
    Record(L, fnIndex, connection);
}

void Connect(lua_State* L, int fnIndex, sigc::signal<void(float)>& signal) {
    fnIndex = lua_absindex(L, fnIndex);
    CheckConnectable(L, fnIndex);
    LuaRef function(L, fnIndex);
    sigc::connection connection = signal.connect([function](float value) {
        lua_State* state = function.GetLua();
        function.PushCopyToStack();
        lua_pushnumber(state, value);
        cv_lua_checked_call(state, 1, 0);
    });
    Record(L, fnIndex, connection);
}

void Disconnect(lua_State* L, int fnIndex) {
    fnIndex = lua_absindex(L, fnIndex);
    if (lua_isnil(L, fnIndex) || !PushRegistry(L))
        return;
    lua_pushvalue(L, fnIndex);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        DisconnectArray(L);
        lua_pushvalue(L, fnIndex);
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
}

void Uninit(lua_State* L) {
    if (!PushRegistry(L))
        return;
    lua_pushnil(L);
    // The loop disconnects but never assigns to the registry, as adding keys would break lua_next.
    while (lua_next(L, -2)) {
        if (lua_istable(L, -1))
            DisconnectArray(L);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // With the entry nil, a second Uninit or a late Disconnect simply returns.
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &s_registryKey);
}

} // namespace LuaInputCallbacks
