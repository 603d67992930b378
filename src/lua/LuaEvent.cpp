#include "lua/LuaEvent.h"

#include "core/Log.h"
#include "lua/LuaArgChecks.h"
#include "lua/LuaModules.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

namespace {

LuaRef s_eventQueue;

// EngineEvents.CheckQueued(name, ...), run by the queueing of a script: the
// engine's own events are the game's to raise, so a mod's try at one is
// refused, naming the event. Events of other names pass whoever queues them,
// and the stack is read for who queues only for the engine's.
int l_check_queued(LuaRights::Asker L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        LuaArgChecks::PushExpected(L, 1, "string");
        return LuaArgChecks::ArgError(L, 1, "Queue");
    }
    if (LuaEngineEvents::Find(lua_tostring(L, 1)) < 0 || Lua::CallerIsGame(L))
        return 0;
    lua_pushfstring(L, "event '%s' is raised by the game alone", lua_tostring(L, 1));
    return LuaArgChecks::ArgError(L, 1, "Queue");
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
    const luaL_Reg functions[] = {{"CheckQueued", LuaRights::Asking<l_check_queued>}, {nullptr, nullptr}};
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
