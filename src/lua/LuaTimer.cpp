/*
 * Runs script functions when the game clock reaches their time. The script calls check their
 * arguments, keep the callback in a registry table and queue its reference with the due time. Tick
 * takes the due entries off the time-ordered queue, calls their functions, then frees a finished
 * record or queues a repeating one again.
 */
#include "lua/LuaTimer.h"

#include <algorithm>
#include <cmath>

#include "core/GameClock.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "lua/LuaScriptWatch.h"

LuaTimer* Cv::luaTimer = nullptr;

namespace {

const char CALLBACKS[] = "CvTimerCallbacks";

// Stores the record on top of the stack in the callback table and pops it.
int StoreRecord(lua_State* L) {
    // The table is made on first use, and again after RemoveAll has dropped it. luaL_ref takes the
    // value on top, so the table must first go under the record.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, CALLBACKS);
    lua_insert(L, -2);
    const int ref = luaL_ref(L, -2);
    lua_pop(L, 1);
    return ref;
}

int l_call_at(lua_State* L) {
    double now = 0;
    if (!GameClock::Get().GameTime(now))
        return luaL_error(L, "Game is not started");
    const double at = luaL_checknumber(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    // NaN would pass the next test, as comparisons with it are false, and then break the queue's
    // order.
    if (std::isnan(at))
        return luaL_error(L, "Specified time is not a number");
    if (at <= now)
        return luaL_error(L, "Specified time is in the past");
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, at);
    lua_setfield(L, -2, "at");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, "callback");
    Cv::luaTimer->Insert(at, StoreRecord(L), false);
    return 0;
}

int l_call_every(lua_State* L) {
    double now = 0;
    if (!GameClock::Get().GameTime(now))
        return luaL_error(L, "Game is not started");
    const double every = luaL_checknumber(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    // NaN and infinity would never come due or never advance.
    if (!std::isfinite(every))
        return luaL_error(L, "Specified interval must be a finite number");
    if (every <= 0)
        return luaL_error(L, "Specified interval must be greater than zero");
    const double at = now + every;
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, every);
    lua_setfield(L, -2, "every");
    lua_pushnumber(L, at);
    lua_setfield(L, -2, "at");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, "callback");
    Cv::luaTimer->Insert(at, StoreRecord(L), true);
    return 0;
}

} // namespace

LuaTimer::LuaTimer() {
    m_due.reserve(8);
}

void LuaTimer::Register() {
    const luaL_Reg methods[] = {
        {"CallAt", l_call_at},
        {"CallEvery", l_call_every},
        {nullptr, nullptr},
    };
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Timer");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr);
    lua_rawset(L, -3);
    lua_settop(L, top);
}

void LuaTimer::Insert(double at, int callbackRef, bool every) {
    // Ascending order lets Tick stop at the first entry not yet due. Among equal times the new
    // entry goes first: 7 put into 5, 7, 9 lands right after 5.
    auto position = std::lower_bound(m_queue.begin(), m_queue.end(), at,
                                     [](const Entry& e, double t) { return e.at < t; });
    m_queue.insert(position, Entry{at, callbackRef, every});
}

void LuaTimer::Tick() {
    double now = 0;
    if (!GameClock::Get().GameTime(now))
        return;
    // Due entries leave the queue before callbacks run, since a callback may add timers and change
    // the deque.
    while (!m_queue.empty() && m_queue.front().at <= now) {
        m_due.push_back(m_queue.front());
        m_queue.pop_front();
    }
    if (m_due.empty())
        return;
    lua_State* L = Lua::manager->GetLuaState();
    // One watch over the whole tick: timers that each add more run as one
    // call, stopped like a runaway loop when together they run too long.
    LuaScriptWatch watch(L);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, CALLBACKS);
    const int callbacks = lua_gettop(L);
    for (const Entry& entry : m_due) {
        lua_rawgeti(L, callbacks, entry.callbackRef);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_getfield(L, -1, "callback");
        cv_lua_checked_call(L, 0, 1);
        const bool done = lua_toboolean(L, -1);
        lua_pop(L, 1);
        // A true result from the callback ends a repeating timer. Freeing the reference releases
        // the record and lets its number be used again.
        if (done || !entry.every) {
            luaL_unref(L, callbacks, entry.callbackRef);
        } else {
            lua_getfield(L, -1, "every");
            const double every = lua_tonumber(L, -1);
            lua_pop(L, 1);
            // Keeps the timer's own rhythm and skips missed turns: with at 10, every 2 and now 15,
            // fmod(5, 2) is 1 and the next time is 16.
            const double next = now + every - std::fmod(now - entry.at, every);
            lua_pushnumber(L, next);
            lua_setfield(L, -2, "at");
            Insert(next, entry.callbackRef, true);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    m_due.clear();
}

void LuaTimer::RemoveAll() {
    lua_State* L = Lua::manager->GetLuaState();
    // A new table hands out the same reference numbers again, so the queue must be emptied along
    // with the old one.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, CALLBACKS);
    m_queue.clear();
}
