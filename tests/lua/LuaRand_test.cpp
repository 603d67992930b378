#include "LuaValueTypeTest.h"
#include "core/Random.h"
#include "lua/LuaObject.h"

namespace {

class LuaRandTest : public LuaValueTest {
protected:
    void SetUp() override {
        LuaValueTest::SetUp();
        ASSERT_EQ(Run("Rand = require 'Rand' "
                      "function draws(r, n, name, ...) local t = {} "
                      "for i = 1, n do t[i] = tostring(r[name](r, ...)) end "
                      "return table.concat(t, ' ') end"),
                  "");
    }
};

// Expected sequences from an independent implementation of the generator
// (PCG32 seeded through lookup3) written in Python: lua_random_model.py
// beside this file.
TEST_F(LuaRandTest, SequencesMatchTheReferenceGenerator) {
    ExpectValues({
        {"draws(Rand.New(42), 4, 'Integer')", "3127159515 2314068392 1139641289 3141284101"},
        {"draws(Rand.New(42.9), 4, 'Integer')", "3127159515 2314068392 1139641289 3141284101"},
        {"draws(Rand.New(-5.7), 1, 'Integer')", "3009819756"},
        {"draws(Rand.New(2^40 + 17), 1, 'Integer')", "862885373"},
        {"draws(Rand.New('abcde'), 3, 'Integer')", "3410436029 3497759008 1834189082"},
        {"draws(Rand.New('abcxy'), 3, 'Integer')", "3410436029 3497759008 1834189082"},
        {"draws(Rand.New('Corvane galaxy'), 2, 'Integer')", "1612076188 3552418310"},
        // Strings of fewer than two bytes hash as the empty string.
        {"draws(Rand.New(''), 1, 'Integer')", "2303030716"},
        {"draws(Rand.New('a'), 1, 'Integer')", "2303030716"},
        {"draws(Rand.New(7), 5, 'Integer', -3, 3)", "-2 1 -3 0 1"},
        {"draws(Rand.New(7), 3, 'Integer', 10)", "10 8 5"},
        {"draws(Rand.New(7), 3, 'Integer', '10')", "10 8 5"},
        // The whole 32-bit span: the output itself, offset by min.
        {"draws(Rand.New(3), 1, 'Integer', -2^31, 2^31 - 1)", "-1743364074"},
        {"(function() local r = Rand.New(1) return r:Number() .. ' ' .. r:Number(2, 5) end)()",
         "0.18724894965999 2.9921106123365"},
        {"(function() local r = Rand.New(1) r:Number() return r:Number(4) end)()", "1.3228141497821"},
        {"(function() local r = Rand.New(0xabcd1234) return r:Normal() .. ' ' .. r:Normal() .. ' ' .. "
         "r:Normal(5, 2) end)()",
         "-0.93536920027979 0.12561416753676 6.0317325150335"},
        {"draws(Rand.New(99), 4, 'Poisson', 3)", "2 0 5 2"},
        {"(function() local r = Rand.New(42) r:Poisson(-1) return r:Integer() end)()", "2314068392"},
        {"(function() local r = Rand.New(42) assert(r:Integer(5, 5) == 5) return r:Integer() end)()",
         "2314068392"},
        {"Rand.New(1):Number(1, 1)", "1"},
        {"Rand.New():isa('Rand')", "true"},
    });
}

// Scripts and the engine build the same content from the same seeds.
TEST_F(LuaRandTest, DrawsEqualTheEngineGenerator) {
    for (const uint32_t seed : {0u, 1u, 0xabcd1234u, 0xffffffffu}) {
        ASSERT_EQ(Run("r = Rand.New(" + std::to_string(seed) + ")"), "");
        Random engine(seed);
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(Eval("r:Integer(-1000, 1000000)"), std::to_string(engine.Int32(-1000, 1000000)));
            ASSERT_EQ(Eval("r:Integer()"), std::to_string(engine.Int32()));
            lua_getglobal(L, "r");
            lua_getfield(L, -1, "Number");
            lua_insert(L, -2);
            lua_pushnumber(L, -2.5);
            lua_pushnumber(L, 7.25);
            lua_call(L, 3, 1);
            ASSERT_EQ(lua_tonumber(L, -1), engine.Double(-2.5, 7.25));
            lua_getglobal(L, "r");
            lua_getfield(L, -1, "Normal");
            lua_insert(L, -2);
            lua_pushnumber(L, 10);
            lua_pushnumber(L, 3);
            lua_call(L, 3, 1);
            ASSERT_EQ(lua_tonumber(L, -1), engine.Normal(10, 3));
            lua_pop(L, 2);
        }
    }
}

TEST_F(LuaRandTest, EngineGeneratorIsSharedWithTheScript) {
    RefCountedPtr<Random> engine(new Random(42));
    LuaObject<Random>::PushToLua(engine.Get());
    lua_setglobal(L, "shared");
    EXPECT_EQ(Eval("shared:Integer()"), "3127159515");
    EXPECT_EQ(engine->Int32(), 2314068392u);
    EXPECT_EQ(Eval("shared:Integer()"), "1139641289");
    ASSERT_EQ(Run("kept = Rand.New(42)"), "");
    lua_getglobal(L, "kept");
    RefCountedPtr<Random> fromScript(LuaObject<Random>::CheckFromLua(-1));
    lua_pop(L, 1);
    ASSERT_EQ(Run("kept = nil collectgarbage()"), "");
    EXPECT_EQ(fromScript->Int32(), 3127159515u);
}

TEST_F(LuaRandTest, RefusesBadArguments) {
    ExpectErrors({
        {"Rand.New(true)", "seed must be a number or a string"},
        {"Rand.New({})", "seed must be a number or a string"},
        {"Rand.New(0/0)", "number has no integer representation"},
        {"Rand.New(-math.huge)", "number has no integer representation"},
        {"Rand.New(1):Integer(3, 1)", "Max must be bigger than min in random number range"},
        {"Rand.New(1):Integer(-1)", "Max must be bigger than min in random number range"},
        {"Rand.New(1):Integer(0/0)", "number has no integer representation"},
        {"Rand.New(1):Number(-1)", "Max must be bigger than min in random number range"},
        {"Rand.New(1):Number(2, 1)", "Max must be bigger than min in random number range"},
        {"Rand.New(1):Normal(0, -1)", "Standard deviation should not be negative."},
        {"Rand.New(1):Poisson('x')", "Error reading mean for Poisson"},
        {"Rand.New(1):Poisson()", "Error reading mean for Poisson"},
        {"Rand.Integer(5)", "userdata expected, got number"},
    });
    EXPECT_NE(Run("Rand.Integer(Vector3(1, 1, 1))"), "");
}

} // namespace
