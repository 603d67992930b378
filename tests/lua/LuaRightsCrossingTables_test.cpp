// What mods' scripts get of the tables the game's own scripts share: an
// engine module ("Probe", with an attribute as "Game.player" is one), a
// game module (libs/Shared.lua, and the real data/libs/Event.lua), the
// value-type globals. Each way a script could reach one of those tables is
// tried from a mod's chunk; the game's code must read what it read before.

#include "LuaTestEnvironment.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"

// An engine class, to which a game script adds a method and a table.
struct ViewProbeShip : DeleteEmitter {};
template <>
const char* LuaObject<ViewProbeShip>::s_type = "ViewProbeShip";
template <>
const char* LuaObject<ViewProbeShip>::s_inherit = nullptr;

namespace {

class LuaRightsCrossingTablesTest : public LuaTest {
protected:
    void SetUp() override {
        StartLua();
        static const luaL_Reg methods[] = {{"Answer",
                                            [](lua_State* L) {
                                                lua_pushinteger(L, 7);
                                                return 1;
                                            }},
                                           {"Fresh",
                                            [](lua_State* L) {
                                                lua_newtable(L);
                                                return 1;
                                            }},
                                           {nullptr, nullptr}};
        static const luaL_Reg attributes[] = {{"value",
                                               [](lua_State* L) {
                                                   lua_pushinteger(L, 42);
                                                   return 1;
                                               }},
                                              {nullptr, nullptr}};
        Lua::GetOrCreateCoreImport(L, "Probe");
        LuaObjectBase::CreateObject(methods, attributes, nullptr, false);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    void Restart() {
        TearDown();
        SetUp();
    }
};

// A game handler still gets what the game's code queues.
const char* const GameDelivery =
    "(function() local E, got = require('Event') E.Register('onCheck', function(v) got = v end) "
    "E.Queue('onCheck', 5) E._Emit() return got end)()";

} // namespace

TEST_F(LuaRightsCrossingTablesTest, NoWayInChangesWhatTheGameReads) {
    const struct {
        const char* way;
        const char* code;    // a mod's chunk
        std::string refusal; // a part of its error
        const char* check;   // a game expression
        const char* expected;
    } ways[] = {
        {"setmetatable on an engine module", "setmetatable(require('Probe'), {__index = function() end})",
         ChangeRefusal("Probe"), "require('Probe').value", "42"},
        {"an assignment hiding an attribute", "require('Probe').value = 0", ChangeRefusal("Probe"),
         "require('Probe').value", "42"},
        {"rawset on a package.core entry", "rawset(package.core.Probe, 'Answer', print)",
         ChangeRefusal("Probe"), "require('Probe').Answer()", "7"},
        {"debug.setmetatable", "debug.setmetatable(require('Probe'), nil)", LuaRights::REFUSAL,
         "require('Probe').value", "42"},
        {"replacing a game module's function", "require('Event').Register = function() end",
         ChangeRefusal("Event"), GameDelivery, "5"},
        {"rawset on a game module", "rawset(require('Event'), 'Queue', print)", ChangeRefusal("Event"),
         GameDelivery, "5"},
        {"a nested table", "require('libs.Shared').settings.speed = 9", ChangeRefusal("libs.Shared.settings"),
         "require('libs.Shared').settings.speed", "1"},
        {"rawset on a nested list", "rawset(require('libs.Shared').list, 1, 'x')",
         ChangeRefusal("libs.Shared.list"), "require('libs.Shared').list[1]", "a"},
        {"the table library on a list", "table.insert(require('libs.Shared').list, 'c')", "table expected",
         "#require('libs.Shared').list", "2"},
        {"a table a function hands out", "require('libs.Shared').Inner().secret = 'x'",
         ChangeRefusal("upvalue 'inner' of libs.Shared.Inner"), "require('libs.Shared').Inner().secret",
         "kept"},
        {"a table a function made after the module was shared",
         "require('libs.Shared').Lines()[1] = 'forged'", ChangeRefusal("libs.Shared.Lines()"),
         "require('libs.Shared').Lines()[1]", "real"},
        {"rawset on it", "rawset(require('libs.Shared').Lines(), 1, 'forged')",
         ChangeRefusal("libs.Shared.Lines()"), "require('libs.Shared').Lines()[1]", "real"},
        {"setmetatable on it", "setmetatable(require('libs.Shared').Lines(), {__index = function() end})",
         ChangeRefusal("libs.Shared.Lines()"), "getmetatable(require('libs.Shared').Lines())", "nil"},
        {"the table library on it", "table.insert(require('libs.Shared').Lines(), 1, 'forged')",
         "table expected", "require('libs.Shared').Lines()[1]", "real"},
        {"a table a function makes", "require('libs.Shared').Fresh().made = 'x'",
         ChangeRefusal("libs.Shared.Fresh()"), "require('libs.Shared').Fresh().made", "true"},
        {"an object made for it", "require('libs.Shared').Object().kind = 'x'",
         ChangeRefusal("libs.Shared.Object()"), "require('libs.Shared').Object().kind", "shared"},
        {"the metatable of an object made for it", "getmetatable(require('libs.Shared').Object()).kind = 'x'",
         "attempt to index a boolean value", "require('libs.Shared').Object().kind", "shared"},
        {"an event's argument made after the module was shared",
         "local E = require('Event') E.Register('onAnnounce', function(a) a.text = 'forged' end) "
         "require('libs.Shared').Announce() E._Emit()",
         ChangeRefusal("argument #1 of a function given to Event.Register"),
         "require('libs.Shared').Announced().text", "real"},
        {"a callback's argument", "require('libs.Shared').Notify(function(s) s.speed = 9 end)",
         ChangeRefusal("libs.Shared.settings"), "require('libs.Shared').settings.speed", "1"},
        {"a global table", "Vector3.length = nil", ChangeRefusal("Vector3"), "Vector3(3, 4, 0):length()",
         "5"},
        {"a global through the globals a module keeps", "require('libs.Shared').globals.Vector3.length = nil",
         ChangeRefusal("Vector3"), "Vector3(3, 4, 0):length()", "5"},
        {"a value pairs hands out",
         "for k, v in pairs(require('libs.Shared')) do if k == 'settings' then v.speed = 9 end end",
         ChangeRefusal("libs.Shared.settings"), "require('libs.Shared').settings.speed", "1"},
        {"a value ipairs hands out", "for _, v in ipairs({require('Probe')}) do v.value = 1 end",
         ChangeRefusal("Probe"), "require('Probe').value", "42"},
    };
    for (const auto& way : ways) {
        Restart();
        const std::string error = Run(way.code, false);
        EXPECT_NE(error.find(way.refusal), std::string::npos) << way.way << ": " << error;
        EXPECT_EQ(Eval(way.check), way.expected) << way.way;
    }
}

TEST_F(LuaRightsCrossingTablesTest, ARefusalNamesTheScriptLineAndTable) {
    EXPECT_EQ(Run("local Probe = require 'Probe'\nProbe.value = 0", false),
              "test.lua:2: " + ChangeRefusal("Probe"));
    // Also in a handler that the game's delivery calls.
    ASSERT_EQ(Run("require('Event').Register('onBad', function()\n\trequire('Probe').x = 1\nend)", false),
              "");
    EXPECT_EQ(Run("local E = require('Event') E.Queue('onBad') E._Emit()"),
              "test.lua:2: " + ChangeRefusal("Probe"));
}

TEST_F(LuaRightsCrossingTablesTest, ModsStillUseWhatTheyRead) {
    ASSERT_EQ(Run("require('mod_own').count = 1 "
                  "seen = 0 handler = function(n) seen = seen + n end "
                  "require('Event').Register('onMod', handler)",
                  false),
              "");
    ASSERT_EQ(Run("require('Event').Queue('onMod', 2) require('Event')._Emit()"), "");
    const std::pair<const char*, const char*> cases[] = {
        {"require('Probe').value + require('Probe').Answer()", "49"},
        {"package.core.Probe.value", "42"},
        {"require('mod_own').count", "1"},
        {"seen", "2"},
        {"require('libs.Shared').settings.speed", "1"},
        {"#require('libs.Shared').list .. require('libs.Shared').list[2]", "2b"},
        {"(function() local s = '' for _, v in ipairs(require('libs.Shared').list) do s = s .. v end "
         "return s end)()",
         "ab"},
        {"require('libs.Shared') == require('libs.Shared') and require('Event').Register == "
         "require('Event').Register",
         "true"},
        {"rawget(require('libs.Shared'), 'settings').speed", "1"},
        {"require('libs.Shared').Object().kind", "shared"},
        {"Vector3(3, 4, 0):length()", "5"},
        {"type(require('Probe'))", "userdata"},
        {"getmetatable(require('Probe'))", "false"},
        // Its own tables come back as themselves, also through the game's code.
        {"(function() local t = {} return rawequal(require('libs.Shared').Echo(t), t) end)()", "true"},
        {"(function() local t = require('libs.Shared').Echo({}) t.x = 1 return t.x end)()", "1"},
        {"(function() local E, t, got = require('Event'), {} E.Register('onOwn', function(v) got = v end) "
         "E.Queue('onOwn', t) E._Emit() return rawequal(got, t) end)()",
         "true"},
        {"(function() local mt = {} return rawequal(getmetatable(setmetatable({}, mt)), mt) end)()", "true"},
        {"(function() local mt = getmetatable(setmetatable({}, {})) mt.x = 1 return mt.x end)()", "1"},
        // A table an engine function makes for it is its own.
        {"(function() local t = require('Probe').Fresh() t.x = 1 table.insert(t, 2) return t.x + t[1] end)()",
         "3"},
        // A mod's handler taken off again by its own function.
        {"(function() local E, n = require('Event'), 0 local f = function() n = n + 1 end "
         "E.Register('onOff', f) E.Deregister('onOff', f) E.Queue('onOff') E._Emit() return n end)()",
         "0"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression, false), expected) << expression;
    // The game's code keeps the tables themselves and may change them.
    EXPECT_EQ(Eval("type(require('Probe'))"), "table");
    EXPECT_EQ(Run("require('libs.Shared').settings.speed = 2"), "");
    EXPECT_EQ(Eval("require('libs.Shared').settings.speed", false), "2");
}

TEST_F(LuaRightsCrossingTablesTest, WhatScriptsAddToAnEngineClassReachModsAsViews) {
    LuaObject<ViewProbeShip>::CreateClassWithPromotion(nullptr, nullptr);
    ViewProbeShip ship;
    LuaObject<ViewProbeShip>::PushToLua(L, &ship);
    lua_setglobal(L, "probeShip");
    ASSERT_EQ(Run("local kept = { rate = 120 } local class = package.core.ViewProbeShip "
                  "class.Kept = function(self) return kept end class.config = kept"),
              "");
    for (const char* change : {"probeShip:Kept().rate = 1", "probeShip.config.rate = 1",
                               "rawset(probeShip:Kept(), 'rate', 1)", "table.insert(probeShip.config, 1)"}) {
        const std::string error = Run(change, false);
        EXPECT_TRUE(error.find("attempt to change shared table") != std::string::npos ||
                    error.find("table expected") != std::string::npos)
            << change << ": " << error;
    }
    EXPECT_EQ(Eval("probeShip:Kept().rate .. #probeShip.config"), "1200");
    EXPECT_EQ(Eval("type(probeShip:Kept())"), "table");
    EXPECT_EQ(Eval("type(probeShip:Kept()) .. tostring(rawequal(probeShip:Kept(), probeShip.config))", false),
              "userdatatrue");
}

// A mod's read of an entry missing from a table the game keeps runs none of
// the game's __index functions, which could fill a cache or write a log; a
// module object's attributes and a class's __index table still read.
TEST_F(LuaRightsCrossingTablesTest, AModsReadThroughAViewChangesNothingTheGameHolds) {
    ASSERT_EQ(Run("calls = 0 Filling = setmetatable({ kept = 1 }, { __index = function(t, k) "
                  "calls = calls + 1 rawset(t, k, 'filled') return 'filled' end }) "
                  "Chained = setmetatable({}, { __index = { inherited = 2 } })"),
              "");
    const std::pair<const char*, const char*> reads[] = {
        {"Filling.kept", "1"},
        {"(function() for i = 1, 50 do local _ = Filling['missing' .. i] end return Filling.missing1 end)()",
         "nil"},
        {"Chained.inherited", "2"},
        {"require('Probe').value", "42"},
    };
    for (const auto& [expression, expected] : reads)
        EXPECT_EQ(Eval(expression, false), expected) << expression;
    EXPECT_EQ(Eval("calls .. tostring(rawget(Filling, 'missing1'))"), "0nil");
    // The game's own reads run its function as before.
    EXPECT_EQ(Eval("Filling.missing1 .. calls"), "filled1");
}
