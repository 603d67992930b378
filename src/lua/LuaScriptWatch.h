#pragma once

#include <chrono>

#include <lua.hpp>

// Bounds one call from the engine into scripts. While a watched call runs,
// an instruction-count hook raises a Lua error naming the running script
// when the call has run past the limit, or past a second while the program
// has been asked to end (a terminate signal or a closed window; off the main
// thread at once, as the end waits for the workers): the error then takes
// the caller's ordinary error path instead of leaving the program hung in a
// loop. Nested watched calls share the outermost call's clock.
// Watched calls are counted per thread, each on its thread's processor time:
// the name generator's state runs on worker threads.
class LuaScriptWatch {
public:
    explicit LuaScriptWatch(lua_State* L);
    ~LuaScriptWatch();
    LuaScriptWatch(const LuaScriptWatch&) = delete;
    LuaScriptWatch& operator=(const LuaScriptWatch&) = delete;

    // The most processor time one watched call may take (10 s); generous
    // for any sound script, even in a sanitizer build.
    static std::chrono::milliseconds Limit();
    // Whether the running watched call on this thread is past its limit or
    // the program is ending; false outside watched calls. For C functions
    // that run long without Lua instructions (pattern matching).
    static bool Overdue();
    // After Overdue: raises the error that names the innermost running
    // script; never returns.
    static int RaiseStop(lua_State* L);
    // Whether the watch stopped a call on this thread since its outermost
    // watched call began: the caller may give up on a script that needs
    // that long.
    static bool Stopped();

    // For tests, which cannot wait for the real limit; returns the previous.
    static std::chrono::milliseconds SetLimit(std::chrono::milliseconds limit);
    // Whether the program has been asked to end (a terminate signal came, or
    // a quit event is waiting). A script's error then, such as the stop
    // above, is no reason to end it as a failure: it is ending in order
    // already. Any thread; only the main thread gathers new events.
    static bool ProgramEnding();
};
