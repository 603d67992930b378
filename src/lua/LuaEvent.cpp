#include "lua/LuaEvent.h"

#include "core/Log.h"
#include "lua/LuaModules.h"
#include "lua/LuaRun.h"

namespace {

LuaRef s_eventQueue;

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
