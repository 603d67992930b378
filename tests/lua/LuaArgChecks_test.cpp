// What the game's script functions that keep a caller's values for later
// readers make of values of the wrong kind: the checker's kinds, and the
// event queue, which leaves the engine's own events to the game. Each refusal names the function, the
// argument and the line of the mod's call, found above the wrappers a mod's calls of the game's functions
// pass through.

#include "LuaTestEnvironment.h"
#include "lua/LuaEngineEvents.h"
#include "lua/LuaEvent.h"
#include "lua/LuaObject.h"

struct CheckedBody : DeleteEmitter {};
struct CheckedShip : CheckedBody {};
template <>
const char* LuaObject<CheckedBody>::s_type = "Body";
template <>
const char* LuaObject<CheckedBody>::s_inherit = nullptr;
template <>
const char* LuaObject<CheckedShip>::s_type = "Ship";
template <>
const char* LuaObject<CheckedShip>::s_inherit = "Body";

namespace {

class LuaArgChecksTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        LuaObject<CheckedBody>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<CheckedShip>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<CheckedShip>::PushToLua(&m_ship);
        lua_setglobal(L, "ship");
        LuaObject<CheckedBody>::PushToLua(&m_body);
        lua_setglobal(L, "body");
        {
            CheckedBody gone;
            LuaObject<CheckedBody>::PushToLua(&gone);
            lua_setglobal(L, "gone");
        }
    }

    CheckedShip m_ship;
    CheckedBody m_body;
};

} // namespace

TEST_F(LuaArgChecksTest, KindsTakeTheirValuesOnly) {
    const struct {
        const char* value;
        const char* kind;
        bool taken;
    } cases[] = {
        {"'text'", "string", true},  {"5", "string", false},
        {"nil", "string", false},    {"nil", "string?", true},
        {"{}", "table", true},       {"print", "function", true},
        {"{}", "function", false},   {"2.5", "number", true},
        {"0/0", "number", true},     {"0/0", "finite", false},
        {"1/0", "finite", false},    {"-2.5", "finite", true},
        {"3", "integer", true},      {"2.5", "integer", false},
        {"1/0", "integer", false},   {"true", "boolean", true},
        {"ship", "Ship", true},      {"ship", "Body", true},
        {"body", "Ship", false},     {"gone", "Body", false},
        {"'Body'", "Body", false},   {"require('Event')", "table", true},
        {"{}", "readable", true},    {"ship", "readable", false},
        {"'{}'", "readable", false},
    };
    for (const auto& c : cases) {
        const std::string code =
            std::string("require('ArgChecks').Check('F', 1, ") + c.value + ", '" + c.kind + "')";
        EXPECT_EQ(Run(code).empty(), c.taken) << c.value << " as " << c.kind << ": " << Run(code);
    }
    EXPECT_EQ(
        Run("local function SetMoney(_, v) require('ArgChecks').Check('SetMoney', 2, v, 'finite?') end\n"
            "SetMoney(0, 1/0)"),
        "[T] test.lua:2: bad argument #2 to 'SetMoney' (finite number or nil expected, got number)");
    // A mod holds the game's tables as views: one it only passes to be read
    // is readable, not a table.
    const std::pair<const char*, const char*> viewed[] = {
        {"readable", ""},
        {"table", "mod.lua:2: bad argument #1 to 'F' (table expected, got userdata)"},
    };
    for (const auto& [kind, error] : viewed)
        EXPECT_EQ(Run(std::string("local function F(v) require('ArgChecks').Check('F', 1, v, '") + kind +
                          "') end\nF(require('Event'))",
                      false, "mod.lua"),
                  error);
}

TEST_F(LuaArgChecksTest, AModsBadValueIsRefusedAtItsOwnLine) {
    const std::pair<const char*, const char*> calls[] = {
        {"local Event = require 'Event'\nEvent.Register('onMine', 42)",
         "mod.lua:2: bad argument #2 to 'Register' (function expected, got number)"},
        {"local Event = require 'Event'\n\nEvent.Register(Event, print)",
         "mod.lua:3: bad argument #1 to 'Register' (string expected, got userdata)"},
        {"require('Event').Queue(42)", "mod.lua:1: bad argument #1 to 'Queue' (string expected, got number)"},
        // The table helpers every script may use.
        {"local n = 5\nreturn table.isempty(n)",
         "mod.lua:2: bad argument #1 to 'isempty' (table expected, got number)"},
        {"\n\ntable.shallowcopy('x')",
         "mod.lua:3: bad argument #1 to 'shallowcopy' (table expected, got string)"},
    };
    for (const auto& [code, error] : calls)
        EXPECT_EQ(Run(code, false, "mod.lua"), error);
    // And the game's own scripts at theirs.
    EXPECT_EQ(Run("\ntable.isempty()"),
              "[T] test.lua:2: bad argument #1 to 'isempty' (table expected, got nil)");
}

// The engine's own events are the game's to raise: a mod's queueing of any
// of them, with the arguments the engine gives it or none, directly or from
// a coroutine of its own, is refused naming the event, and nothing is
// queued; the mod's own events take anything, and the game's scripts queue
// the engine's.
TEST_F(LuaArgChecksTest, AModQueuesNoneOfTheEnginesEvents) {
    const char* const givenArguments[] = {"", ", ship, body, 'Pulse laser', 1"};
    for (const LuaEngineEvents::Declaration& event : LuaEngineEvents::kDeclarations) {
        const std::string name(event.name);
        const std::string refusal =
            "mod.lua:1: bad argument #1 to 'Queue' (event '" + name + "' is raised by the game alone)";
        for (const char* arguments : givenArguments)
            EXPECT_EQ(Run("require('Event').Queue('" + name + "'" + arguments + ")", false, "mod.lua"),
                      refusal);
        EXPECT_EQ(Run("coroutine.wrap(require('Event').Queue)('" + name + "')", false, "mod.lua"),
                  "mod.lua:1: bad argument #1 to 'Queue' (event '" + name + "' is raised by the game alone)");
    }
    EXPECT_EQ(Eval("#require('Event')"), "0");
    ASSERT_EQ(Run("require('Event').Queue('onMine', 42, {}, print) require('Event').Queue('ongamestart')",
                  false, "mod.lua"),
              "");
    for (const LuaEngineEvents::Declaration& event : LuaEngineEvents::kDeclarations)
        EXPECT_EQ(Run("require('Event').Queue('" + std::string(event.name) + "')"), "") << event.name;
    EXPECT_EQ(Eval("#require('Event')"), std::to_string(2 + std::size(LuaEngineEvents::kDeclarations)));
}

namespace {

// With the game's script modules, as they start in the game.
class LuaKeepersTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        Lua::InitModules();
    }
    void TearDown() override {
        Lua::UninitModules();
        LuaTest::TearDown();
    }
};

} // namespace

// The game's own modules that keep what they are given: the money the save
// holds, a cargo value's name the containers show.
TEST_F(LuaKeepersTest, TheGamesModulesRefuseWhatTheyWouldNotRead) {
    const std::pair<const char*, const char*> refused[] = {
        {"require('PlayerState').SetMoney(0/0)",
         "bad argument #1 to 'SetMoney' (finite number expected, got number)"},
        {"require('PlayerState').AddMoney('5')",
         "bad argument #1 to 'AddMoney' (finite number expected, got string)"},
        {"require('PlayerState').AddMoney(1e308)",
         "bad argument #1 to 'AddMoney' (the money would pass every number)"},
        {"require('CargoValue').New({})", "bad argument #1 to 'New' (string expected, got table)"},
    };
    ASSERT_EQ(Run("require('PlayerState').SetMoney(1e308)", false, "mod.lua"), "");
    for (const auto& [code, error] : refused)
        EXPECT_EQ(Run(code, false, "mod.lua"), std::string("mod.lua:1: ") + error);
    EXPECT_EQ(Eval("require('PlayerState').GetMoney()"), "1e+308");
}
