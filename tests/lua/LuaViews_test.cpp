// The views of tables: the read-only tables every script reads (as
// "Constants" and "ShipDef" are) and what a mod's code holds of the tables
// it does not own. A script can call the iterators that pairs and ipairs of a
// view give with any value: each refuses what is not a view, for the game or a mod,
// and one called on another view hands that view's entries out as the view's
// own reads do.

#include "../support/ForgedAddress.h"
#include "LuaTestEnvironment.h"
#include "lua/LuaRights.h"
#include "lua/LuaViews.h"

namespace {

// The global "ro": a read-only table over { 10, 20, 30, inner = { x = 1 } }.
class LuaViewsTest : public LuaTest {
protected:
    void SetUp() override {
        StartLua();
        ASSERT_EQ(Run("roSource = { 10, 20, 30, inner = { x = 1 } }"), "");
        lua_getglobal(L, "roSource");
        LuaViews::PushReadOnly(L, -1);
        lua_setglobal(L, "ro");
        lua_pop(L, 1);
        ASSERT_EQ(Run("roSource = nil"), "");
    }
    void Restart() {
        TearDown();
        SetUp();
    }
};

} // namespace

TEST_F(LuaViewsTest, ReadOnlyTablesReadForEveryScriptAndRefuseWrites) {
    const std::pair<const char*, const char*> reads[] = {
        {"#ro", "3"},
        {"ro[2]", "20"},
        {"ro.inner.x", "1"},
        {"getmetatable(ro)", "false"},
        {"(function() local s = 0 for _, v in ipairs(ro) do s = s + v end return s end)()", "60"},
        {"(function() local n = 0 for _ in pairs(ro) do n = n + 1 end return n end)()", "4"},
    };
    for (const bool isGame : {true, false})
        for (const auto& [expression, expected] : reads)
            EXPECT_EQ(Eval(expression, isGame), expected) << expression << (isGame ? "" : " (mod)");
    // The game's code reads the entries as they are; a mod's code their views.
    EXPECT_EQ(Eval("type(ro.inner)"), "table");
    EXPECT_EQ(Eval("type(ro.inner)", false), "userdata");

    const struct {
        const char* code;
        std::string game, mod; // a part of the error each gets
    } writes[] = {
        {"ro.x = 1", LuaRights::READ_ONLY_REFUSAL, ChangeRefusal("ro")},
        {"ro[1] = 0", LuaRights::READ_ONLY_REFUSAL, ChangeRefusal("ro")},
        {"setmetatable(ro, {})", "table expected", ChangeRefusal("ro")},
        {"rawset(ro, 1, 0)", "table expected", ChangeRefusal("ro")},
        {"ro.inner.x = 2", "", ChangeRefusal("ro.inner")},
    };
    for (const auto& write : writes) {
        const std::string modError = Run(write.code, false);
        EXPECT_NE(modError.find(write.mod), std::string::npos) << write.code << ": " << modError;
        EXPECT_EQ(Eval("ro[1] .. ro.inner.x"), "101") << write.code;
        if (write.game.empty())
            continue;
        const std::string gameError = Run(write.code);
        EXPECT_NE(gameError.find(write.game), std::string::npos) << write.code << ": " << gameError;
    }
}

// What the read-only table's iterators hand out is never the table behind
// it, which a script could change through rawset.
TEST_F(LuaViewsTest, ReadOnlyTablesHandOutNotTheirTableToIterators) {
    for (const char* iterate : {"pairs", "ipairs"}) {
        const std::string code = std::string("local step, state = ") + iterate +
                                 "(ro) if type(state) == 'table' then rawset(state, 1, 0) end";
        EXPECT_EQ(Run(code, false), "") << iterate;
        EXPECT_EQ(Run(code), "") << iterate;
        EXPECT_EQ(Eval("ro[1]"), "10") << iterate;
    }
}

TEST_F(LuaViewsTest, IteratorsRefuseEveryValueButAView) {
    const struct {
        const char* value;
        const char* type; // as the error names it
    } values[] = {
        {"0", "number"},
        {"2^63", "number"},
        {"0/0", "number"},
        {"'x'", "string"},
        {"string.rep('\\0', 16)", "string"},
        {"forged", "string"},
        {"Vector3(1, 2, 3)", "userdata"},
        {"debug.makenull()", "userdata"},
        {"{}", "table"},
        {"nil", "nil"},
        {"true", "boolean"},
        {"print", "function"},
        {"coroutine.create(print)", "thread"},
    };
    for (const char* iterator : {"pairs", "ipairs"})
        for (const auto& [value, type] : values)
            for (const bool isGame : {true, false}) {
                const std::string code =
                    ForgedAddressLua("ro") + "local step = " + iterator + "(ro) step(" + value + ", 0)";
                const std::string expected = std::string(isGame ? "[T] " : "") +
                                             "test.lua:" + std::to_string(ForgedAddressLines + 1) +
                                             ": bad argument #1 to '" + iterator +
                                             " iterator' (view of a table expected, got " + type + ")";
                EXPECT_EQ(Run(code, isGame), expected) << iterator << "(" << value << ")";
            }
}

TEST_F(LuaViewsTest, TheIpairsIteratorRefusesAnIndexOutsideAList) {
    for (const char* index : {"-1", "1.5", "2^31", "2^63", "-2^63", "1/0", "0/0", "'x'", "nil", "{}"})
        for (const bool isGame : {true, false}) {
            const std::string error =
                Run(std::string("local step = ipairs(ro) step(ro, ") + index + ")", isGame);
            EXPECT_NE(error.find("test.lua:1: bad argument #2 to 'ipairs iterator'"), std::string::npos)
                << index << ": " << error;
        }
    EXPECT_EQ(Eval("select(2, select(1, ipairs(ro))(ro, 2))", false), "30");
}

// The iterators of one view (or read-only table) called on another view hand
// out that view's entries as its own reads do: a mod that took the entries
// of a game module's tables this way changed a gun the game's code then fits.
TEST_F(LuaViewsTest, AnIteratorCalledOnAnotherViewHandsOutItsEntries) {
    const struct {
        const char* way;
        const char* setup; // a game chunk
        const char* code;  // a mod's chunk
        std::string refusal;
        const char* check; // a game expression
        const char* expected;
    } ways[] = {
        {"pairs of a read-only table", "",
         "for k, v in pairs(ro), require('libs.Shared') do if k == 'settings' then v.speed = 9 end end",
         ChangeRefusal("libs.Shared.settings"), "require('libs.Shared').settings.speed", "1"},
        {"ipairs of a read-only table", "",
         "for _, r in ipairs(ro), require('libs.Shared').records, 0 do r.rate = 6000 end",
         ChangeRefusal("libs.Shared.records[1]"), "require('libs.Shared').records[1].rate", "120"},
        {"pairs of a view", "",
         "for k, v in pairs(ro.inner), require('libs.Shared') do "
         "if type(v) == 'userdata' then rawset(v, 'speed', 9) end end",
         "attempt to change shared table", "require('libs.Shared').settings.speed", "1"},
        {"pairs of package.core", "",
         "for _, v in pairs(package.core), require('libs.Shared').records do v.rate = 0 end",
         ChangeRefusal("libs.Shared.records[1]"), "require('libs.Shared').records[1].rate", "120"},
        {"the iterator of a read-only table that the game's code hands out",
         "require('libs.Shared').step = select(1, pairs(ro))",
         "for k, v in require('libs.Shared').step, require('libs.Shared') do "
         "if k == 'settings' then v.speed = 9 end end",
         ChangeRefusal("libs.Shared.settings"), "require('libs.Shared').settings.speed", "1"},
    };
    for (const auto& way : ways) {
        Restart();
        ASSERT_EQ(Run(way.setup), "") << way.way;
        const std::string error = Run(way.code, false);
        EXPECT_NE(error.find(way.refusal), std::string::npos) << way.way << ": " << error;
        EXPECT_EQ(Eval(way.check), way.expected) << way.way;
    }
}
