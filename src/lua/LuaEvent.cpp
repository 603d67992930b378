#include "lua/LuaEvent.h"

#include <algorithm>

#include "core/Log.h"
#include "lua/LuaArgChecks.h"
#include "lua/LuaModules.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

namespace {

LuaRef s_eventQueue;

// The argument by which a script's queueing of an engine event (the event's
// arguments are 2..) breaks the event's declaration: 1 when the game alone
// raises the event, one past the last declared when there are too many, 0
// when the queueing keeps it. Reads the arguments alone.
int Breach(lua_State* L, const LuaEngineEvents::Declaration& declaration) {
    const int count = int(declaration.Count());
    if (lua_gettop(L) - 1 > count)
        return count + 2;
    for (int i = 0; i < count; ++i) {
        // The engine builds these tables from what only it reads.
        if (declaration.kinds[i] == "table")
            return 1;
        if (!LuaArgChecks::Matches(L, i + 2, declaration.kinds[i]))
            return i + 2;
    }
    return 0;
}

// Raises the argument error of the breach Breach found.
int RaiseBreach(lua_State* L, const LuaEngineEvents::Declaration& declaration, int blamed) {
    const int count = int(declaration.Count());
    if (blamed == 1) {
        lua_pushfstring(L, "event '%s' is raised by the game alone", lua_tostring(L, 1));
    } else if (blamed > count + 1) {
        lua_pushfstring(L, "event '%s' takes %d arguments", lua_tostring(L, 1), count);
    } else {
        lua_settop(L, std::max(lua_gettop(L), blamed));
        lua_pushfstring(L, "event '%s': ", lua_tostring(L, 1));
        LuaArgChecks::PushExpected(L, blamed, declaration.kinds[blamed - 2]);
        lua_concat(L, 2);
    }
    return LuaArgChecks::ArgError(L, blamed, "Queue");
}

// EngineEvents.CheckQueued(name, ...), run by the queueing of a script: the
// arguments 2.. are the event's. A queueing that keeps the declaration
// passes whoever makes it, so the stack is read for who does only when it
// breaks it.
int l_check_queued(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        LuaArgChecks::PushExpected(L, 1, "string");
        return LuaArgChecks::ArgError(L, 1, "Queue");
    }
    const int found = LuaEngineEvents::Find(lua_tostring(L, 1));
    if (found < 0)
        return 0;
    const LuaEngineEvents::Declaration& declaration = LuaEngineEvents::kDeclarations[found];
    const int blamed = Breach(L, declaration);
    if (blamed == 0 || Lua::CallerIsTrusted(L))
        return 0;
    return RaiseBreach(L, declaration, blamed);
}

void CallQueueFunction(const char* name) {
    if (!s_eventQueue.IsValid())
        return;
    lua_State* L = s_eventQueue.GetLua();
    s_eventQueue.PushCopyToStack();
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    cv_lua_checked_call(L, 0, 0);
    lua_pop(L, 1);
}

} // namespace

namespace LuaEvent {

void Init() {
    lua_State* L = Lua::manager->GetLuaState();
    if (!Lua::Import(L, "Event")) {
        Log::Error("Could not load lua Event queue implementation!");
        return;
    }
    s_eventQueue = LuaRef(L, -1);
    lua_pop(L, 1);
}

void Uninit() {
    s_eventQueue.Unref();
}

LuaRef& GetEventQueue() {
    return s_eventQueue;
}

void Emit() {
    CallQueueFunction("_Emit");
}
void Clear() {
    CallQueueFunction("_Clear");
}

void RegisterChecks(lua_State* L) {
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "EngineEvents");
    const luaL_Reg functions[] = {{"CheckQueued", l_check_queued}, {nullptr, nullptr}};
    LuaRights::DeclareJudging(L, functions);
    luaL_newlib(L, functions);
    lua_rawset(L, -3);
    lua_settop(L, top);
}

namespace Detail {

void BeginRecord(lua_State* L, const char* name) {
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "name");
}

void EndRecord(lua_State* L, LuaRef& queue, int argumentCount) {
    lua_pushinteger(L, argumentCount);
    lua_setfield(L, -2, "n");
    queue.PushCopyToStack();
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, int(lua_rawlen(L, -2)) + 1);
    }
    lua_pop(L, 2);
}

} // namespace Detail

} // namespace LuaEvent
