// Who calls is answered to the engine's askers alone, each declared by the
// one way to register it; and a coroutine, which reaches mods as it is,
// acts for a mod whoever made it.

#include <type_traits>

#include "LuaTestEnvironment.h"
#include "lua/LuaRights.h"

// The question takes an Asker, which no code makes of a bare state: a
// function that asks without being registered through LuaRights::Asking
// does not compile.
static_assert(!std::is_constructible_v<LuaRights::Asker, lua_State*>);
static_assert(!std::is_convertible_v<lua_State*, LuaRights::Asker>);
static_assert(!std::is_invocable_v<decltype(&Lua::CallerIsTrusted), lua_State*>);
static_assert(std::is_invocable_v<decltype(&Lua::CallerIsTrusted), LuaRights::Asker>);

namespace {

int l_rights_probe(LuaRights::Asker L) {
    lua_pushboolean(L, Lua::CallerIsTrusted(L));
    return 1;
}

int l_rights_plain(lua_State*) {
    return 0;
}

class LuaRightsTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        lua_pushcfunction(L, LuaRights::Asking<l_rights_probe>);
        lua_setglobal(L, "callerIsTrusted");
    }
};

} // namespace

TEST_F(LuaRightsTest, EveryAskerIsDeclaredByItsRegistration) {
    EXPECT_TRUE(LuaRights::JudgesCaller(LuaRights::Asking<l_rights_probe>));
    EXPECT_TRUE(LuaRights::JudgesCaller(cv_lua_trusted_only));
    EXPECT_FALSE(LuaRights::JudgesCaller(l_rights_plain));
}

// The game's function acts for the game on the main thread; run in a
// coroutine of the game's, which a mod may hold and resume, it acts for a mod.
TEST_F(LuaRightsTest, CodeInACoroutineActsForTheGameOnlyUnderAGameFilesMainChunk) {
    ASSERT_EQ(Run("function ask() return callerIsTrusted() end gameThread = coroutine.create(ask)"), "");
    EXPECT_EQ(Eval("ask()"), "true");
    ASSERT_EQ(Run("modSaw = select(2, coroutine.resume(gameThread))", false, "mod.lua"), "");
    EXPECT_EQ(Eval("modSaw", false), "false");
    EXPECT_EQ(Eval("select(2, coroutine.resume(coroutine.create(ask)))"), "false");
}
