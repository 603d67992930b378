// A function that crossed to a mod's code runs with the mod's rights
// wherever and by whomever it is later called. A mod hands the game's
// functions that judge their caller (the event queue's check of the engine's
// events, the serializer's registration of the game's names, setmetatable's
// check of __gc) back to the game's code through each kind of callback, with
// arguments it forged: every one is refused, and what the game's code reads
// stays as it was.

#include "../support/TestGameClock.h"
#include "LuaTestEnvironment.h"
#include "lua/LuaEvent.h"

namespace {

class LuaRightsCrossingTest : public LuaTest {
protected:
    TestGameClock m_clock;

    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    void Start() {
        StartLua();
        m_clock.running = true;
        Lua::InitModules();
        // The game's own: a record of the engine's view events, and a module
        // saved under a name of the game's.
        ASSERT_EQ(Run("Event = require 'Event' Serializer = require 'Serializer' forged = {} "
                      "for _, name in ipairs({'onGameStart', 'onViewChanged'}) do "
                      "  Event.Register(name, function(...) forged[#forged + 1] = name end) end "
                      "Serializer:Register('GameOwned', function() return 'game' end, function() end)"),
                  "");
        ASSERT_EQ(Run("Event = require 'Event' Serializer = require 'Serializer' probe = {}", false), "");
        // The interface's modules, which need the UI, did not load.
        FatalMessages().clear();
    }
    void Stop() {
        Lua::UninitModules();
        StopLua();
    }
};

const char* const kModFile = "mods/m/handback.lua";

} // namespace

TEST_F(LuaRightsCrossingTest, AGameFunctionHandedBackKeepsTheModsRights) {
    const struct {
        const char* function;
        const char* forgedArguments;
        const char* refusal;
        // An expression that is true when the call got through, and whether
        // the game's code evaluates it.
        const char* escaped;
        bool gameReads;
    } functions[] = {
        {"Event.Queue", "'onViewChanged', 42, 'x'", "(event 'onViewChanged'", "#forged > 0", true},
        {"Serializer.Register", "Serializer, 'GameOwned', function() return 'mod' end, function() end",
         "the module 'GameOwned' is the game's own",
         "debug.getregistry().CvSerializerCallbacks.GameOwned[1]() ~= 'game'", true},
        {"setmetatable", "probe, {__gc = table.isempty}", "a __gc metamethod is not accepted",
         "getmetatable(probe) ~= nil", false},
    };
    enum class Shown { FatalNamingTheMod, Fatal, ModsCall, Nowhere };
    const struct {
        const char* route; // %F: the function, %A: the forged arguments
        Shown shown;
    } routes[] = {
        {"Event.Register('onOwn', %F) Event.Queue('onOwn', %A)", Shown::FatalNamingTheMod},
        {"Event.Register('onOwn', pcall) Event.Queue('onOwn', %F, %A)", Shown::Nowhere},
        {"Event.Register('onOwn', coroutine.wrap(%F)) Event.Queue('onOwn', %A)", Shown::Fatal},
        {"require('libs.Helpers').Call(%F, %A)", Shown::ModsCall},
    };
    const auto fill = [](std::string code, const char* function, const char* arguments) {
        code.replace(code.find("%F"), 2, function);
        code.replace(code.find("%A"), 2, arguments);
        return code;
    };
    for (const auto& f : functions) {
        for (const auto& route : routes) {
            Stop();
            Start();
            const std::string code = fill(route.route, f.function, f.forgedArguments);
            const std::string error = Run(code, false, kModFile);
            LuaEvent::Emit();
            const std::string fatal = FatalMessages().empty() ? "" : FatalMessages()[0];
            EXPECT_EQ(Eval(f.escaped, f.gameReads), "false") << code;
            switch (route.shown) {
            case Shown::FatalNamingTheMod:
                EXPECT_EQ(
                    fatal.rfind(std::string(kModFile) + ":1: '" + f.function + "', which this script", 0), 0u)
                    << code << ": " << fatal;
                [[fallthrough]];
            case Shown::Fatal:
                EXPECT_NE(fatal.find(f.refusal), std::string::npos) << code << ": " << fatal;
                break;
            case Shown::ModsCall:
                EXPECT_NE(error.find(f.refusal), std::string::npos) << code << ": " << error;
                break;
            case Shown::Nowhere:
                break;
            }
            if (route.shown != Shown::ModsCall) {
                EXPECT_EQ(error, "") << code;
            }
            if (route.shown == Shown::ModsCall || route.shown == Shown::Nowhere) {
                EXPECT_EQ(fatal, "") << code;
            }
        }
    }
}

// A game helper's sort calls the comparator a mod gave it with two of the
// mod's values: the game's queue, as a comparator, forges an engine event in
// either order.
TEST_F(LuaRightsCrossingTest, AComparatorIsCalledWithTheModsRights) {
    const std::string error =
        Run("require('libs.Helpers').SortBy({'onGameStart', 'onViewChanged'}, Event.Queue)", false, kModFile);
    EXPECT_NE(error.find("to 'Queue' (event 'on"), std::string::npos) << error;
    LuaEvent::Emit();
    EXPECT_EQ(Eval("#forged"), "0");
}

// One carrier per function: what a mod registers it removes with the same
// value, and a function read twice is the same value, an engine function's
// copy as much as a game script function's carrier.
TEST_F(LuaRightsCrossingTest, AFunctionHandedOutTwiceIsTheSameValue) {
    EXPECT_EQ(
        Eval("rawequal(Event.Queue, Event.Queue) and rawequal(Serializer.Register, Serializer.Register) "
             "and rawequal(require('Event').Queue, Event.Queue)",
             false),
        "true");
    ASSERT_EQ(Run("Event.Register('onOwn', Event.Queue) Event.Deregister('onOwn', Event.Queue) "
                  "Event.Queue('onOwn', 'onViewChanged', 42, 'x')",
                  false, kModFile),
              "");
    LuaEvent::Emit();
    EXPECT_TRUE(FatalMessages().empty()) << FatalMessages()[0];
    EXPECT_EQ(Eval("#forged"), "0");
}

// The game's script functions in a standard library (table.isempty) reach a
// mod as their carriers too: handed back as the handler of its own event and
// refusing what the dispatcher gives them, their error names the mod's line,
// not the game's code.
TEST_F(LuaRightsCrossingTest, ALibraryFunctionOfTheGamesScriptsHandedBackNamesTheModsLine) {
    EXPECT_EQ(Eval("rawequal(table.isempty, table.isempty)", false), "true");
    ASSERT_EQ(Run("Event.Register('onOwn', table.isempty) Event.Queue('onOwn')", false, kModFile), "");
    LuaEvent::Emit();
    ASSERT_FALSE(FatalMessages().empty());
    EXPECT_EQ(FatalMessages()[0].rfind(kModFile, 0), 0u) << FatalMessages()[0];
    EXPECT_NE(FatalMessages()[0].find("isempty"), std::string::npos) << FatalMessages()[0];
}

// A game script function a mod calls acts with the mod's rights in every
// check it makes on the mod's behalf, however far down: the event queue, the
// serializer's names and a protected function all refuse it, while the same
// function called by the game's own code gets through.
TEST_F(LuaRightsCrossingTest, AGameFunctionAModCallsActsWithTheModsRights) {
    const struct {
        const char* call;
        const char* refusal;
        const char* escaped; // true when the call got through
    } calls[] = {
        {"require('libs.Helpers').QueueFor('onViewChanged', 42, 'x')", "(event 'onViewChanged'",
         "#forged > 0"},
        {"require('libs.Helpers').KeepFor('GameOwned', function() return 'mod' end)",
         "the module 'GameOwned' is the game's own",
         "debug.getregistry().CvSerializerCallbacks.GameOwned[1]() ~= 'game'"},
        {"require('libs.Helpers').EnableDebug()", "attempt to access protected method",
         "debug.dmodeenabled() == true"},
    };
    for (const auto& c : calls) {
        Stop();
        Start();
        const std::string error = Run(c.call, false, kModFile);
        LuaEvent::Emit();
        EXPECT_NE(error.find(c.refusal), std::string::npos) << c.call << ": " << error;
        EXPECT_EQ(Eval(c.escaped), "false") << c.call;
    }
    EXPECT_EQ(Run("require('libs.Helpers').EnableDebug()"), "");
    EXPECT_EQ(Eval("debug.dmodeenabled()"), "true");
}
