/*
 * Drives the event queue and the game timers from C++ with a clock the test sets by hand, and
 * reads what the Lua callbacks recorded. Queued events wait for Emit and timers wait for Tick, so
 * each test first registers callbacks, then queues or moves the clock, and then looks at Lua
 * globals. Later tests lower the script time limit to show how a tick is bounded. The last one
 * makes every kind of engine call into a script yield and checks the line named in the error.
 */
#include <cmath>
#include <functional>

#include "../support/StepDeadline.h"
#include "../support/TestGameClock.h"
#include "LuaTestEnvironment.h"
#include "lua/LuaEvent.h"
#include "lua/LuaScriptWatch.h"
#include "lua/LuaSerializer.h"
#include "lua/LuaTimer.h"

struct EventShip : DeleteEmitter {};
// Reports its lifetime through the caller's flag, which its destructor writes, so the flag must
// outlive every reference to the object.
struct EventSystem : RefCounted {
    explicit EventSystem(bool* alive) : alive(alive) { *alive = true; }
    ~EventSystem() override { *alive = false; }
    bool* alive;
};
template <>
const char* LuaObject<EventShip>::s_type = "EventShip";
template <>
const char* LuaObject<EventShip>::s_inherit = nullptr;
template <>
const char* LuaObject<EventSystem>::s_type = "EventSystem";
template <>
const char* LuaObject<EventSystem>::s_inherit = nullptr;

namespace {

class LuaModulesTest : public LuaTest {
protected:
    TestGameClock m_clock;
    void SetUp() override {
        LuaTest::SetUp();
        m_clock.running = true;
        // Game time starts at 100, so the times in the tests below are counted from there.
        m_clock.time = 100;
        Lua::InitModules();
        LuaObject<EventShip>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<EventSystem>::CreateClassWithPromotion(nullptr, nullptr);
        // record stores the number of its arguments and then the first one only: record('every',
        // now()) gives "2 every".
        ASSERT_EQ(Run("Event = require 'Event' Timer = require 'Timer' seen = {}"
                      "function record(...) seen[#seen + 1] = table.concat({select('#', ...), "
                      "tostring(...)}, ' ') end"),
                  "");
        // Scripts read the game time the timers run on.
        lua_pushcfunction(L, [](lua_State* L) {
            double now = 0;
            GameClock::Get().GameTime(now);
            lua_pushnumber(L, now);
            return 1;
        });
        lua_setglobal(L, "now");
    }
    void TearDown() override {
        // The modules go before the Lua state they were set up in, the reverse of SetUp.
        Lua::UninitModules();
        LuaTest::TearDown();
    }

    // The time is absolute, not a step. The clock is moved first, because the timers compare their
    // due times with it.
    void Tick(double now) {
        m_clock.time = now;
        Cv::luaTimer->Tick();
    }
};

} // namespace

TEST_F(LuaModulesTest, EventArgumentsKeepTheirPositions) {
    ASSERT_EQ(Run("Event.Register('onShipDestroyed', function(ship, attacker) "
                  "  seen[#seen + 1] = tostring(ship ~= nil) .. ' ' .. tostring(attacker) end) "
                  "Event.Register('onPlayerDocked', function(player, station, port) "
                  "  seen[#seen + 1] = tostring(station) .. ' ' .. tostring(port) end)"),
              "");
    EventShip ship;
    // The cast gives the null pointer a type, and the event carries it as nil in its own place.
    LuaEvent::Queue("onShipDestroyed", &ship, static_cast<EventShip*>(nullptr));
    LuaEvent::Queue("onPlayerDocked", &ship, static_cast<EventShip*>(nullptr), 3);
    // Queueing alone runs no handler; the handlers run in Emit.
    EXPECT_EQ(Eval("#seen"), "0");
    LuaEvent::Emit();
    EXPECT_EQ(Eval("seen[1]"), "true nil");
    // The port stays the third argument although the station is missing.
    EXPECT_EQ(Eval("seen[2]"), "nil 3");
    // Clear drops what is queued, so the Emit after it adds nothing to the two entries.
    LuaEvent::Queue("onShipDestroyed", &ship, &ship);
    LuaEvent::Clear();
    LuaEvent::Emit();
    EXPECT_EQ(Eval("#seen"), "2");
}

TEST_F(LuaModulesTest, EventKeepsReferenceCountedArgumentsAlive) {
    bool alive = false;
    ASSERT_EQ(Run("Event.Register('onSystemExplored', function(system) kept = system end)"), "");
    {
        // The only C++ pointer to the system ends with this block, so from there on the queued
        // event alone keeps it alive.
        RefCountedPtr<EventSystem> system(new EventSystem(&alive));
        LuaEvent::Queue("onSystemExplored", system.Get());
    }
    EXPECT_TRUE(alive);
    LuaEvent::Emit();
    EXPECT_EQ(Eval("kept:exists()"), "true");
    // Once the event is delivered, the script's global holds the last reference, and collecting it
    // destroys the system.
    ASSERT_EQ(Run("kept = nil collectgarbage() collectgarbage()"), "");
    EXPECT_FALSE(alive);
}

TEST_F(LuaModulesTest, WithoutAnEventQueueNothingIsQueuedOrDelivered) {
    // With the queue gone, the three calls below must do nothing, and the script's view of the
    // queue must still read as empty.
    LuaEvent::Uninit();
    EventShip ship;
    LuaEvent::Queue("onShipDestroyed", &ship, &ship);
    LuaEvent::Emit();
    LuaEvent::Clear();
    EXPECT_EQ(Eval("#Event"), "0");
}

TEST_F(LuaModulesTest, TimerArgumentsAreChecked) {
    // The time is 100 here, so CallAt(100) is refused: a timer has to lie after the present, not
    // at it. NaN has messages of its own, as it is neither past nor future.
    const std::pair<const char*, const char*> cases[] = {
        {"Timer:CallAt(100, function() end)", "Specified time is in the past"},
        {"Timer:CallAt(0/0, function() end)", "Specified time is not a number"},
        {"Timer:CallEvery(0, function() end)", "Specified interval must be greater than zero"},
        {"Timer:CallEvery(0/0, function() end)", "Specified interval must be a finite number"},
        {"Timer:CallEvery(1/0, function() end)", "Specified interval must be a finite number"},
        {"Timer:CallAt(200, 5)", "function expected, got number"},
    };
    for (const auto& [code, error] : cases)
        EXPECT_NE(Run(code).find(error), std::string::npos) << code << ": " << Run(code);
    m_clock.running = false;
    EXPECT_NE(Run("Timer:CallAt(200, function() end)").find("Game is not started"), std::string::npos);
    // A refused call must not leave a timer behind.
    EXPECT_EQ(Cv::luaTimer->GetPendingCount(), 0u);
}

TEST_F(LuaModulesTest, TimersRunInOrderOnTheirGrid) {
    ASSERT_EQ(Run("Timer:CallAt(105, function() record('first') end) "
                  "Timer:CallAt(105, function() record('second') end) "
                  "Timer:CallEvery(10, function() record('every', now()) end)"),
              "");
    Tick(104.9);
    EXPECT_EQ(Eval("#seen"), "0");
    // Runs both timers due at 105 and the repeating one due at 110, which is then due at 120. So
    // the tick at 119.9 runs nothing and the one at 121 runs it again.
    Tick(110.5);
    Tick(119.9);
    Tick(121);
    // Of the two timers due at the same time, the one added later runs first.
    const char* expected[] = {"1 second", "1 first", "2 every", "2 every"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Eval("seen[" + std::to_string(i + 1) + "]"), expected[i]);
    EXPECT_EQ(Eval("#seen"), "4");
    // The repeating timer is next due on its grid.
    lua_getfield(L, LUA_REGISTRYINDEX, "CvTimerCallbacks");
    // Only entries that are tables are timers with a due time. Each round pops the time and then
    // the value, and leaves the key for lua_next.
    std::vector<double> due;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "at");
            due.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // The tick came at 121, but the next time is 120 + 10 = 130, not 131, so late ticks do not
    // shift the timer.
    EXPECT_EQ(due, std::vector<double>{130});
}

TEST_F(LuaModulesTest, RepeatingTimerStopsWhenItReturnsTrue) {
    // The callback returns true on its second run, at 102, so the ticks from 103 to 105 find no
    // timer.
    ASSERT_EQ(Run("count = 0 Timer:CallEvery(1, function() count = count + 1 return count == 2 end)"), "");
    for (double t = 101; t <= 105; t += 1)
        Tick(t);
    EXPECT_EQ(Eval("count"), "2");
    ASSERT_EQ(Run("Timer:CallAt(200, function() count = 99 end)"), "");
    // Removes the timer set for 200, so the tick at 300 leaves the count alone.
    Cv::luaTimer->RemoveAll();
    Tick(300);
    EXPECT_EQ(Eval("count"), "2");
}

TEST_F(LuaModulesTest, TimersThatEachAddTwoMoreAreStoppedAsOneCall) {
    // SetLimit returns the limit it replaces, which is put back below so that other tests keep
    // theirs.
    const std::chrono::milliseconds limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(200));
    // Each callback works a little, well within the limit, and adds two more
    // due at once; a tick runs only those due when it began.
    ASSERT_EQ(Run("ran = 0 function spawn() ran = ran + 1 local n = 0 for i = 1, 200000 do n = n + i end "
                  "Timer:CallAt(now() + 0.001, spawn) Timer:CallAt(now() + 0.001, spawn) end "
                  "Timer:CallAt(100.5, spawn)",
                  true, "timers.lua"),
              "");
    FatalMessages().clear();
    int ticks = 0;
    long expected = 0;
    // The calls double with each tick, 1, 2, 4, so the total goes 1, 3, 7. No single call comes
    // near the limit; it is reached only because the calls of one tick are timed together. The
    // bound of 12 ticks ends the loop if the stop never comes.
    while (FatalMessages().empty() && ticks < 12) {
        Tick(101 + ticks);
        expected += 1L << ticks++;
        // A tick that was stopped did not run all its calls, so its total is not compared.
        if (FatalMessages().empty()) {
            EXPECT_EQ(Eval("ran"), std::to_string(expected));
        }
    }
    // Restored before the assertion, which returns from the test when it fails.
    LuaScriptWatch::SetLimit(limit);
    ASSERT_FALSE(FatalMessages().empty());
    EXPECT_NE(FatalMessages()[0].find("timers.lua:1: script stopped"), std::string::npos)
        << FatalMessages()[0];
}

// A timer added during a tick that is due at once (an interval below the
// clock's resolution: 101 + 1e-15 is 101 in doubles) runs from the next tick
// on, once a tick: a tick that also ran the timers added during it would
// never end, as each run adds the next.
TEST_F(LuaModulesTest, ATickRunsOnlyTheTimersDueWhenItBegan) {
    const StepDeadline deadline("three timer ticks");
    const std::chrono::milliseconds limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(200));
    ASSERT_EQ(Run("first, every = 0, 0 "
                  "Timer:CallAt(100.5, function() first = first + 1 "
                  "  Timer:CallEvery(1e-15, function() every = every + 1 end) end)"),
              "");
    FatalMessages().clear();
    // The first tick runs only the outer timer. The repeating one then runs once a tick, although
    // a second holds vastly more than one of its intervals.
    const char* expected[] = {"1 0", "1 1", "1 2"};
    for (int tick = 0; tick < 3; ++tick) {
        Tick(101 + tick);
        EXPECT_EQ(Eval("first .. ' ' .. every"), expected[tick]) << "tick at " << 101 + tick;
    }
    LuaScriptWatch::SetLimit(limit);
    // The message is built only when the check fails, so the first element is read only when there
    // is one.
    EXPECT_TRUE(FatalMessages().empty()) << FatalMessages()[0];
}

// A yield in a script the engine called, where no coroutine can take it,
// names the script's line as every other script error does.
TEST_F(LuaModulesTest, AYieldWhereTheEngineCalledNamesTheScriptLine) {
    using Json = nlohmann::json;
    // Saving and loading both need the table references set up before and released after.
    const auto saveModules = [] {
        Json save = Json::object();
        Cv::luaSerializer->InitTableRefs();
        Cv::luaSerializer->SaveModules(save);
        Cv::luaSerializer->UninitTableRefs();
    };
    const auto loadModules = [] {
        Cv::luaSerializer->InitTableRefs();
        // The smallest save that loads: a table without entries. The load function of 'yielder' is
        // called even though nothing was saved for it.
        Cv::luaSerializer->LoadModules({{"lua_modules_json", {{"ref", 1}, {"table", Json::array()}}}});
        Cv::luaSerializer->UninitTableRefs();
    };
    const struct {
        const char* what;
        const char* code; // run as the mod file "yielder.lua"
        std::function<void()> call;
    } cases[] = {
        {"a module's save",
         "require('Serializer'):Register('yielder',\n function() coroutine.yield() end, print)", saveModules},
        {"a module's load",
         "require('Serializer'):Register('yielder', print,\n function() coroutine.yield() end)", loadModules},
        {"an event handler", "require('Event').Register('onGameEnd', function()\n coroutine.yield() end)",
         [] {
             LuaEvent::Queue("onGameEnd");
             LuaEvent::Emit();
         }},
        {"a timer", "require('Timer'):CallAt(100.5,\n function() coroutine.yield() end)",
         [this] { Tick(101); }},
    };
    // Each script has its yield on its second line, so all cases share the position yielder.lua:2.
    // The line break at the end of the expected text shows that the first line of the message
    // holds nothing more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(c.code, false, "yielder.lua"), "");
        FatalMessages().clear();
        c.call();
        ASSERT_EQ(FatalMessages().size(), 1u);
        EXPECT_EQ(FatalMessages()[0].rfind("yielder.lua:2: attempt to yield from outside a coroutine\n", 0),
                  0u)
            << FatalMessages()[0];
    }

    // A file's own chunk.
    FatalMessages().clear();
    const std::string file = "local x = 1\ncoroutine.yield(x)";
    Lua::DoChunk(L, file.data(), file.size(), "yielder.lua", false, "/mods/yielder.lua", 0);
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_EQ(FatalMessages()[0].rfind("yielder.lua:2: attempt to yield from outside a coroutine\n", 0), 0u)
        << FatalMessages()[0];
}
