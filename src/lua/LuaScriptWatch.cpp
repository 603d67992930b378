#include "lua/LuaScriptWatch.h"

#include <atomic>
#include <string>
#include <thread>
#include <time.h>

#include <SDL.h>

#include "core/TerminateSignal.h"
#include "lua/LuaDebug.h"

namespace {

// The calling thread's processor time: a loaded machine does not make a
// sound script look like a runaway one.
std::chrono::nanoseconds ScriptWatchNow() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Instructions between two looks at the clock: about a millisecond of
// script even in a sanitizer build.
constexpr int kScriptWatchInstructions = 100000;
constexpr std::chrono::milliseconds kScriptWatchDefaultLimit{10000};
// How long a call on the main thread may still run once the program is asked
// to end: an ordinary call finishes well within it and the program then ends
// in order, without an error from a script that was merely busy at the time.
// A call on another thread (the name generator's, for the galaxy's workers)
// has none: the end waits for the workers and drops what they make.
constexpr std::chrono::milliseconds kScriptWatchQuitGrace{1000};

// Per thread: the name generator's state runs on worker threads.
thread_local int s_watchDepth = 0;
thread_local std::chrono::nanoseconds s_watchStart{};
std::atomic<std::chrono::milliseconds> s_watchLimit{kScriptWatchDefaultLimit};
// Why the running watched call is overdue, set by LuaScriptWatch::Overdue.
thread_local bool s_quitting = false;
thread_local bool s_stopped = false;
// Static initialisation runs on the main thread, the one that may gather
// events.
const std::thread::id s_watchMainThread = std::this_thread::get_id();

} // namespace

bool LuaScriptWatch::ProgramEnding() {
    if (TerminateSignal::Requested().load())
        return true;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    if (std::this_thread::get_id() == s_watchMainThread)
        SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

namespace {

void ScriptWatchHook(lua_State* L, lua_Debug* hookInfo) {
    if (hookInfo->event == LUA_HOOKCOUNT && LuaScriptWatch::Overdue())
        LuaScriptWatch::RaiseStop(L);
}

} // namespace

LuaScriptWatch::LuaScriptWatch(lua_State* L) {
    if (lua_gethook(L) != ScriptWatchHook)
        lua_sethook(L, ScriptWatchHook, LUA_MASKCOUNT, kScriptWatchInstructions);
    if (s_watchDepth++ == 0) {
        s_watchStart = ScriptWatchNow();
        s_stopped = false;
    }
}

LuaScriptWatch::~LuaScriptWatch() {
    --s_watchDepth;
}

bool LuaScriptWatch::Overdue() {
    if (s_watchDepth == 0)
        return false;
    const std::chrono::nanoseconds ran = ScriptWatchNow() - s_watchStart;
    const bool graceOver = ran > kScriptWatchQuitGrace || std::this_thread::get_id() != s_watchMainThread;
    s_quitting = graceOver && LuaScriptWatch::ProgramEnding();
    return s_quitting || ran > s_watchLimit.load();
}

int LuaScriptWatch::RaiseStop(lua_State* L) {
    // The message is pushed before the error unwinds past this frame (a
    // longjmp in Lua built as C), so no string of this function is alive then.
    {
        // The innermost script level: a C function (a pattern match) has none.
        std::string where = LuaDebug::InnermostPlace(L);
        if (where.empty())
            where = "?";
        const std::string message = s_quitting ? where + ": script stopped: the program is ending"
                                               : where + ": script stopped: one call ran longer than " +
                                                     std::to_string(s_watchLimit.load().count()) + " ms";
        lua_pushlstring(L, message.data(), message.size());
    }
    s_stopped = true;
    return lua_error(L);
}

bool LuaScriptWatch::Stopped() {
    return s_stopped;
}

std::chrono::milliseconds LuaScriptWatch::Limit() {
    return s_watchLimit;
}

std::chrono::milliseconds LuaScriptWatch::SetLimit(std::chrono::milliseconds limit) {
    return s_watchLimit.exchange(limit);
}
