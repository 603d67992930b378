#include "LuaTestEnvironment.h"
#include "lua/LuaMemoryLimit.h"

namespace {

class LuaMemoryLimitTest : public LuaTest {
protected:
    void TearDown() override {
        LuaMemoryLimit::SetLimit(m_limit);
        LuaTest::TearDown();
    }
    size_t m_limit = LuaMemoryLimit::Limit();
};

} // namespace

TEST_F(LuaMemoryLimitTest, AGreedyCallStopsAtTheLimitNamingItsScript) {
    LuaMemoryLimit::SetLimit(LuaMemoryLimit::InUse() + (16 << 20));
    // A handler that only calls the next one, as a chain of mods' handlers
    // does: the script that asked for the memory is named, not the handler.
    ASSERT_EQ(Run("function hoard()\n"
                  "  kept = {} for i = 1, 64 do kept[i] = string.rep('x', 2^20) .. i end\n"
                  "end",
                  true, "hoard.lua"),
              "");
    // Each takes 64 MB or more, kept or in one piece, on line 2.
    const std::pair<const char*, const char*> cases[] = {
        {"kept = {} for i = 1, 64 do kept[i] = string.rep('x', 2^20) .. i end", "greedy.lua:2"},
        {"local s = string.rep('x', 2^26)", "greedy.lua:2"},
        // Past what an int holds.
        {"local s = string.rep('x', 2^31)", "greedy.lua:2"},
        {"local s = ('ab'):rep(2^32, ',')", "greedy.lua:2"},
        {"kept = {} for i = 1, 100000 do kept[i] = coroutine.create(print) end", "greedy.lua:2"},
        {"hoard()", "hoard.lua:2"},
    };
    for (const auto& [code, place] : cases) {
        ASSERT_EQ(Run(std::string("function greedy()\n") + code + "\nend", true, "greedy.lua"), "");
        FatalMessages().clear();
        lua_getglobal(L, "greedy");
        cv_lua_checked_call(L, 0, 0);
        ASSERT_EQ(FatalMessages().size(), 1u) << code;
        EXPECT_EQ(FatalMessages()[0].rfind(
                      std::string(place) + ": script stopped: not enough memory: scripts may hold", 0),
                  0u)
            << FatalMessages()[0];
        // What it held goes with it (dropped without allocating: the state
        // is at its limit); the state works on.
        lua_pushnil(L);
        lua_setglobal(L, "kept");
        lua_gc(L, LUA_GCCOLLECT, 0);
        EXPECT_LT(LuaMemoryLimit::InUse(), LuaMemoryLimit::Limit() - (8 << 20));
    }
    EXPECT_EQ(Eval("#string.rep('x', 2^20)"), "1048576");
}

// Between calls the engine pushes and stores values with no call to unwind
// to: a memory error there would end the program through the panic function.
TEST_F(LuaMemoryLimitTest, TheEnginesOwnValuesOutsideACallAreNotRefused) {
    ASSERT_EQ(Run("function greedy()\nlocal s = string.rep('x', 2^20)\nend", true, "greedy.lua"), "");
    LuaMemoryLimit::SetLimit(LuaMemoryLimit::InUse());
    const std::string big(1 << 20, 'x');
    lua_newtable(L);
    lua_pushlstring(L, big.data(), big.size());
    lua_setfield(L, -2, "big");
    lua_setglobal(L, "engineValues");
    EXPECT_TRUE(FatalMessages().empty());
    // The next script asking for memory is refused.
    lua_getglobal(L, "greedy");
    cv_lua_checked_call(L, 0, 0);
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_EQ(FatalMessages()[0].rfind("greedy.lua:2: script stopped: not enough memory", 0), 0u)
        << FatalMessages()[0];
    LuaMemoryLimit::SetLimit(m_limit);
    lua_getglobal(L, "engineValues");
    lua_getfield(L, -1, "big");
    EXPECT_EQ(lua_rawlen(L, -1), big.size());
    lua_pop(L, 2);
}
