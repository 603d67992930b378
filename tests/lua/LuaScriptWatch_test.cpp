#include <SDL.h>

#include "../support/StepDeadline.h"
#include "LuaTestEnvironment.h"
#include "lua/LuaDebug.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaRun.h"
#include "lua/LuaScriptWatch.h"

#include <thread>

namespace {

// Loads code as the named chunk and calls it the way the engine calls
// handlers; answers the fatal messages it produced, joined. A call the watch
// does not stop ends the test program with a message instead of hanging;
// the watch stops a call within a second of processor time here, and the
// step's bound counts processor time too.
std::string CallChecked(lua_State* L, const std::string& code, const std::string& name) {
    const StepDeadline deadline("a script call under the watch", 20);
    LuaTest::FatalMessages().clear();
    const int top = lua_gettop(L);
    EXPECT_EQ(Lua::LoadChunk(L, code.data(), code.size(), name, true), LUA_OK);
    cv_lua_checked_call(L, 0, 0);
    lua_settop(L, top);
    std::string text;
    for (const std::string& message : LuaTest::FatalMessages())
        text += message;
    return text;
}

class LuaScriptWatchTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        m_limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        LuaScriptWatch::SetLimit(m_limit);
        LuaTest::TearDown();
    }
    std::chrono::milliseconds m_limit{};
};

} // namespace

TEST_F(LuaScriptWatchTest, RunawayCallsEndWithAnErrorNamingTheScript) {
    EXPECT_EQ(LuaScriptWatch::SetLimit(std::chrono::milliseconds(200)).count(), 200);
    // A loop in the called script, in a function it calls, and one that
    // catches the error and loops again: each ends on the error path.
    const std::pair<const char*, const char*> cases[] = {
        {"while true do end", "spin.lua:1: script stopped: one call ran longer than 200 ms"},
        {"local function f()\nwhile true do end\nend\nf()", "spin.lua:2: script stopped"},
        {"for i = 1, 3 do pcall(function() while true do end end) end\nwhile true do end", "spin.lua:"},
    };
    for (const auto& [code, expected] : cases) {
        const std::string fatal = CallChecked(L, code, "spin.lua");
        EXPECT_NE(fatal.find(expected), std::string::npos) << code << "\n" << fatal;
    }
    // The clock restarts with every call: a short call after a stopped one runs.
    EXPECT_EQ(CallChecked(L, "local n = 0 for i = 1, 1000 do n = n + i end", "short.lua"), "");
}

TEST_F(LuaScriptWatchTest, AQuitRequestStopsARunningScript) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // No time limit in the way: only the quit request can end the loop.
    LuaScriptWatch::SetLimit(std::chrono::hours(1));
    // A call that is merely busy when the request comes runs to its end.
    EXPECT_EQ(CallChecked(L, "local n = 0 for i = 1, 300000 do n = n + i end", "busy.lua"), "");
    // The stop names the script; the program is ending in order already, so
    // it is a warning, not a fatal error.
    EXPECT_EQ(CallChecked(L, "while true do end", "spin.lua"), "");
    EXPECT_TRUE(Logged(Log::Severity::Warning, "spin.lua:1: script stopped: the program is ending"));
    SDL_FlushEvent(SDL_QUIT);
    // Once the program is not ending, a script's error is fatal again.
    EXPECT_NE(CallChecked(L, "error('late')", "late.lua").find("late.lua:1: late"), std::string::npos);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Off the main thread (the name generator's state, on the galaxy's workers)
// a call has no grace once the program is asked to end: the end waits for
// the workers and drops what they make. The busy call that runs to its end on
// the main thread is stopped there.
TEST_F(LuaScriptWatchTest, AQuitRequestStopsACallOnAWorkerAtOnce) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    LuaScriptWatch::SetLimit(std::chrono::hours(1));
    const StepDeadline deadline("a script call under the watch on a worker", 20);
    std::string error;
    std::thread worker([&error] {
        lua_State* W = LuaMemoryLimit::NewState();
        const std::string code = "local n = 0 for i = 1, 300000 do n = n + i end";
        if (luaL_loadbuffer(W, code.data(), code.size(), "@busy.lua") == LUA_OK &&
            Lua::WatchedPcall(W, 0, 0, 0) != LUA_OK && lua_isstring(W, -1))
            error = lua_tostring(W, -1);
        lua_close(W);
    });
    worker.join();
    EXPECT_EQ(error, "busy.lua:1: script stopped: the program is ending");
    SDL_FlushEvent(SDL_QUIT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(LuaScriptWatchTest, ErrorValuesThatAreNotTextNameTheirPlace) {
    const std::string fatal = CallChecked(L, "local x = 1\nerror({code = 42})", "raise.lua");
    EXPECT_NE(fatal.find("raise.lua:2: error object is a table value: <table"), std::string::npos) << fatal;
    EXPECT_NE(fatal.find("code = 42"), std::string::npos) << fatal;
    // Text and values with their own text stand as they are.
    EXPECT_NE(CallChecked(L, "error('plain')", "raise.lua").find("raise.lua:1: plain"), std::string::npos);
    EXPECT_NE(
        CallChecked(L, "error(setmetatable({}, {__tostring = function() return 'mine' end}))", "raise.lua")
            .find("mine"),
        std::string::npos);
}

TEST_F(LuaScriptWatchTest, DeepStacksAreCutToTheirFirstAndLastLevels) {
    // 100000 levels: a walk of the whole stack per level would take minutes.
    ASSERT_EQ(Run("function deep(n) if n == 0 then trace = debug.traceback('t') dump = debug.dumpstack() "
                  "return 0 end return 1 + deep(n - 1) end deep(100000)",
                  true, "deep.lua"),
              "");
    for (const char* name : {"trace", "dump"}) {
        const std::string text = Eval(name);
        EXPECT_NE(text.find("levels skipped)"), std::string::npos) << name;
        EXPECT_LT(text.size(), 8000u) << name;
        // The innermost level and the main chunk at the bottom are both shown.
        EXPECT_NE(text.find("deep.lua:1"), std::string::npos) << name;
        EXPECT_NE(text.find("main chunk"), std::string::npos) << name;
    }
    // Shallow stacks are shown whole.
    ASSERT_EQ(Run("trace = debug.traceback('t')", true, "flat.lua"), "");
    EXPECT_EQ(Eval("trace").find("skipped"), std::string::npos);
}
