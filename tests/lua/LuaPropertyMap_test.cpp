#include "LuaTestEnvironment.h"
#include "lua/LuaObject.h"
#include "lua/LuaPropertyMap.h"
#include "lua/LuaVector3.h"

namespace {

class LuaPropertyMapTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        LuaPropertyMap::Register(L);
        // The script value type itself, as the state makes it.
        ASSERT_EQ(Run("Vec = Vector3"), "");
        lua_pushcfunction(L, [](lua_State* L) {
            const vector3d* v = LuaVector3::CheckFromLua(L, 1);
            lua_pushfstring(L, "%f,%f,%f", v->x, v->y, v->z);
            return 1;
        });
        lua_setglobal(L, "vecText");
        m_map.Reset(new PropertyMap());
        LuaObject<PropertyMap>::PushToLua(m_map.Get());
        lua_setglobal(L, "m");
    }

    RefCountedPtr<PropertyMap> m_map;
};

} // namespace

TEST_F(LuaPropertyMapTest, FieldsConvertBothWays) {
    const std::pair<const char*, const char*> cases[] = {
        {"#m", "0"},
        {"(function() local n = 0 for _ in pairs(m) do n = n + 1 end return n end)()", "0"},
        {"(function() m.speed = 2.5 return m.speed end)()", "2.5"},
        {"(function() m.flag = true return m.flag end)()", "true"},
        {"(function() m.flag = false return m.flag end)()", "false"},
        {"(function() m.name = 'x' return m.name end)()", "x"},
        {"(function() m[1] = 3 return m['1'] end)()", "3"},
        {"(function() m.sub = {a = 1, [2] = 5} return m.sub.a .. ' ' .. #m.sub end)()", "1 1"},
        {"tostring(m.sub):match('^userdata %[(%a+)%]')", "PropertyMap"},
        {"m.missing", "nil"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_NE(Run("return m[true]"), "");
    EXPECT_TRUE(std::holds_alternative<bool>(m_map->GetEntry(StringName::Hash("flag")).value));
}

TEST_F(LuaPropertyMapTest, VectorsAreCopiedIn) {
    ASSERT_EQ(Run("v = Vec(1, 2, 3) m.pos = v w = m.pos"), "");
    EXPECT_EQ(Eval("rawequal(v, w)"), "false");
    EXPECT_EQ(Eval("vecText(w)"), "1,2,3");
    const auto& stored = std::get<vector3d>(m_map->GetEntry(StringName::Hash("pos")).value);
    EXPECT_EQ(stored.z, 3.0);
}

TEST_F(LuaPropertyMapTest, NilIsStoredAndCounted) {
    ASSERT_EQ(Run("m.a = 1 m.gone = 2"), "");
    EXPECT_EQ(Eval("#m"), "2");
    ASSERT_EQ(Run("m.gone = nil"), "");
    EXPECT_EQ(Eval("#m"), "2");
    ASSERT_EQ(Run("m.never = nil"), "");
    EXPECT_EQ(Eval("#m"), "3");
    ASSERT_EQ(Run("keys = {} for k, v in pairs(m) do keys[#keys + 1] = k .. '=' .. tostring(v) end "
                  "table.sort(keys)"),
              "");
    EXPECT_EQ(Eval("table.concat(keys, ' ')"), "a=1 gone=nil never=nil");
}

TEST_F(LuaPropertyMapTest, EngineKindsReadAsScriptValues) {
    m_map->Set("count", Property(int64_t(7)));
    m_map->Set("turn", Property(Quaternionf()));
    EXPECT_EQ(Eval("m.count"), "7");
    EXPECT_EQ(Eval("m.turn"), "nil");
}

TEST_F(LuaPropertyMapTest, SelfReferencingTablesStop) {
    ASSERT_EQ(Run("local t = {name = 'outer'} t.self = t t.child = {up = t} m.cyclic = t"), "");
    EXPECT_EQ(Eval("m.cyclic.name"), "outer");
    EXPECT_EQ(Eval("m.cyclic.self"), "nil");
    EXPECT_EQ(Eval("m.cyclic.child.up"), "nil");
    // The same table twice, side by side, is not a cycle.
    ASSERT_EQ(Run("local shared = {v = 1} m.pair = {a = shared, b = shared}"), "");
    EXPECT_EQ(Eval("m.pair.a.v + m.pair.b.v"), "2");
}

TEST_F(LuaPropertyMapTest, PairsKeepsItsMapAlive) {
    ASSERT_EQ(Run("m.sub = {x = 1, y = 2}"), "");
    ASSERT_EQ(Run("local step, state = pairs(m.sub) collectgarbage() collectgarbage() "
                  "seen = 0 for k, v in step, state do seen = seen + v end"),
              "");
    EXPECT_EQ(Eval("seen"), "3");
}

// The iterator pairs hands out reads its map from itself, whatever a script
// passes it: another map, a vector (whose bytes once were taken for the
// iteration's state), a string of bytes, nothing at all.
TEST_F(LuaPropertyMapTest, PairsIteratorTakesNoStateFromItsArguments) {
    ASSERT_EQ(Run("m.only = 4"), "");
    const char* arguments[] = {
        "",
        "5",
        "Vec(1, 2, 3)",
        "'\\1\\0\\0\\0\\0\\0\\0\\0\\1\\0\\0\\0\\0\\0\\0\\0'",
        "m, nil",
        "debug.makenull(), 'only'",
        "{}",
    };
    for (const char* argument : arguments) {
        const std::string call = std::string("(function() local step = pairs(m) local k, v = step(") +
                                 argument + ") return k .. '=' .. v .. ' ' .. select('#', step(" + argument +
                                 ")) end)()";
        EXPECT_EQ(Eval(call), "only=4 0") << argument;
    }
}
