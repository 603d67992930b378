#include "lua/LuaScriptWatch.h"

#include <string>
#include <time.h>

#include <SDL.h>

#include "core/TerminateSignal.h"
#include "lua/LuaDebug.h"

namespace {

// The main thread's processor time: a loaded machine does not make a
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
// How long a call may still run once the program is asked to end: an
// ordinary call finishes well within it and the program then ends in order,
// without an error from a script that was merely busy at the time.
constexpr std::chrono::milliseconds kScriptWatchQuitGrace{1000};

// Scripts run on the main thread only.
int s_watchDepth = 0;
std::chrono::nanoseconds s_watchStart{};
std::chrono::milliseconds s_watchLimit = kScriptWatchDefaultLimit;

} // namespace

bool LuaScriptWatch::ProgramEnding() {
    if (TerminateSignal::Requested().load())
        return true;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

namespace {

void ScriptWatchHook(lua_State* L, lua_Debug* hookInfo) {
    if (s_watchDepth == 0 || hookInfo->event != LUA_HOOKCOUNT)
        return;
    const std::chrono::nanoseconds ran = ScriptWatchNow() - s_watchStart;
    const bool quit = ran > kScriptWatchQuitGrace && LuaScriptWatch::ProgramEnding();
    if (!quit && ran <= s_watchLimit)
        return;
    // The message is pushed before the error unwinds past this frame (a
    // longjmp in Lua built as C), so no string of this function is alive then.
    {
        std::string where = "?";
        lua_Debug ar;
        if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar))
            where = LuaDebug::ShortSource(ar) + ":" + std::to_string(ar.currentline);
        const std::string message = quit ? where + ": script stopped: the program is ending"
                                         : where + ": script stopped: one call ran longer than " +
                                               std::to_string(s_watchLimit.count()) + " ms";
        lua_pushlstring(L, message.data(), message.size());
    }
    lua_error(L);
}

} // namespace

LuaScriptWatch::LuaScriptWatch(lua_State* L) {
    if (lua_gethook(L) != ScriptWatchHook)
        lua_sethook(L, ScriptWatchHook, LUA_MASKCOUNT, kScriptWatchInstructions);
    if (s_watchDepth++ == 0)
        s_watchStart = ScriptWatchNow();
}

LuaScriptWatch::~LuaScriptWatch() {
    --s_watchDepth;
}

std::chrono::milliseconds LuaScriptWatch::Limit() {
    return s_watchLimit;
}

std::chrono::milliseconds LuaScriptWatch::SetLimit(std::chrono::milliseconds limit) {
    const std::chrono::milliseconds previous = s_watchLimit;
    s_watchLimit = limit;
    return previous;
}
