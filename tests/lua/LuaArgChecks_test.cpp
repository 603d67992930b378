// What the game's script functions that keep a caller's values for later
// readers make of values of the wrong kind: the checker's kinds, and the
// functions that use it. Each refusal names the function, the argument and
// the line of the mod's call, found above the wrappers a mod's calls of
// trusted functions pass through.

#include "LuaTestEnvironment.h"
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
        {"'text'", "string", true}, {"5", "string", false},
        {"nil", "string", false},   {"nil", "string?", true},
        {"{}", "table", true},      {"print", "function", true},
        {"{}", "function", false},  {"2.5", "number", true},
        {"0/0", "number", true},    {"0/0", "finite", false},
        {"1/0", "finite", false},   {"-2.5", "finite", true},
        {"3", "integer", true},     {"2.5", "integer", false},
        {"1/0", "integer", false},  {"true", "boolean", true},
        {"ship", "Ship", true},     {"ship", "Body", true},
        {"body", "Ship", false},    {"gone", "Body", false},
        {"'Body'", "Body", false},  {"require('Event')", "table", true},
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
}

TEST_F(LuaArgChecksTest, AModsBadValueIsRefusedAtItsOwnLine) {
    const std::pair<const char*, const char*> calls[] = {
        {"local Event = require 'Event'\nEvent.Register('onMine', 42)",
         "mod.lua:2: bad argument #2 to 'Register' (function expected, got number)"},
        {"local Event = require 'Event'\n\nEvent.Register(Event, print)",
         "mod.lua:3: bad argument #1 to 'Register' (string expected, got userdata)"},
    };
    for (const auto& [code, error] : calls)
        EXPECT_EQ(Run(code, false, "mod.lua"), error);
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
