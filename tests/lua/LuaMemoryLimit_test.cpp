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
    // Each takes 64 MB or more, kept or in one piece.
    const char* cases[] = {
        "kept = {} for i = 1, 64 do kept[i] = string.rep('x', 2^20) .. i end",
        "local s = string.rep('x', 2^26)",
        "kept = {} for i = 1, 100000 do kept[i] = coroutine.create(print) end",
    };
    for (const char* code : cases) {
        ASSERT_EQ(Run(std::string("function greedy()\n") + code + "\nend", true, "greedy.lua"), "");
        FatalMessages().clear();
        lua_getglobal(L, "greedy");
        cv_lua_checked_call(L, 0, 0);
        ASSERT_EQ(FatalMessages().size(), 1u) << code;
        EXPECT_NE(
            FatalMessages()[0].find("greedy.lua:1: script stopped: not enough memory: scripts may hold"),
            std::string::npos)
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
