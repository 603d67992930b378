// Who calls is answered to the engine's askers alone, each declared by the
// one way to register it; a coroutine, which reaches mods as it is, acts
// for a mod whoever made it; an engine closure that crosses to a mod stays
// one function; and only the game's state marks the texts mods bring.

#include <type_traits>

#include "LuaTestEnvironment.h"
#include "lua/LuaManager.h"
#include "lua/LuaModText.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

// The question takes an Asker, which no code makes of a bare state: a
// function that asks without being registered through LuaRights::Asking
// does not compile.
static_assert(!std::is_constructible_v<LuaRights::Asker, lua_State*>);
static_assert(!std::is_convertible_v<lua_State*, LuaRights::Asker>);
static_assert(!std::is_invocable_v<decltype(&Lua::CallerIsGame), lua_State*>);
static_assert(std::is_invocable_v<decltype(&Lua::CallerIsGame), LuaRights::Asker>);

namespace {

int l_rights_probe(LuaRights::Asker L) {
    lua_pushboolean(L, Lua::CallerIsGame(L));
    return 1;
}

int l_rights_plain(lua_State*) {
    return 0;
}

// Answers how often it was called, counted in its upvalue.
int l_rights_counter(LuaRights::Asker L) {
    const lua_Integer calls = lua_tointeger(L, lua_upvalueindex(1)) + 1;
    lua_pushinteger(L, calls);
    lua_replace(L, lua_upvalueindex(1));
    lua_pushinteger(L, calls);
    return 1;
}

class LuaRightsTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        lua_pushcfunction(L, LuaRights::Asking<l_rights_probe>);
        lua_setglobal(L, "callerIsGame");
    }
};

} // namespace

TEST_F(LuaRightsTest, EveryAskerIsDeclaredByItsRegistration) {
    EXPECT_TRUE(LuaRights::JudgesCaller(LuaRights::Asking<l_rights_probe>));
    EXPECT_TRUE(LuaRights::JudgesCaller(cv_lua_game_only));
    EXPECT_FALSE(LuaRights::JudgesCaller(l_rights_plain));
}

// The game's function acts for the game on the main thread; run in a
// coroutine of the game's, which a mod may hold and resume, it acts for a mod.
TEST_F(LuaRightsTest, CodeInACoroutineActsForTheGameOnlyUnderAGameFilesMainChunk) {
    ASSERT_EQ(Run("function ask() return callerIsGame() end gameThread = coroutine.create(ask)"), "");
    EXPECT_EQ(Eval("ask()"), "true");
    ASSERT_EQ(Run("modSaw = select(2, coroutine.resume(gameThread))", false, "mod.lua"), "");
    EXPECT_EQ(Eval("modSaw", false), "false");
    EXPECT_EQ(Eval("select(2, coroutine.resume(coroutine.create(ask)))"), "false");
}

// An engine closure with state that reaches a mod stays one function: its
// carrier calls it, and the game's calls and the mod's count together.
TEST_F(LuaRightsTest, AClosureWithStateThatCrossesStaysOneFunction) {
    Lua::GetOrCreateCoreImport(L, "RightsCounter");
    lua_newtable(L);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, LuaRights::Asking<l_rights_counter>, 1);
    lua_setfield(L, -2, "Next");
    lua_rawset(L, -3);
    lua_pop(L, 1);
    ASSERT_EQ(Run("modsNext = require('RightsCounter').Next", false, "mod.lua"), "");
    EXPECT_EQ(Eval("require('RightsCounter').Next()"), "1");
    EXPECT_EQ(Eval("modsNext()", false), "2");
    EXPECT_EQ(Eval("require('RightsCounter').Next()"), "3");
}

namespace {

// Runs the chunk in the state, as the game's file or a mod's.
bool RunChunkIn(lua_State* S, const std::string& code, bool isGame) {
    const bool ran = Lua::LoadChunk(S, code.data(), code.size(), "chunk.lua", isGame) == LUA_OK &&
                     lua_pcall(S, 0, 0, 0) == LUA_OK;
    lua_settop(S, 0);
    return ran;
}

} // namespace

// A mod's text handed to the game's function marks its characters as the
// mod's in the game's state; in a state of its own, as the galaxy's
// definition scripts run on other threads, it marks nothing.
TEST_F(LuaRightsTest, OnlyTheGamesStateMarksTheTextsModsBring) {
    const char* const game = "function table.rightsTake(text) return #text end";
    const char* const mod = "table.rightsTake('\\234\\159\\131')";
    const unsigned brought = 0xA7C3;
    lua_State* definitions = luaL_newstate();
    Lua::OpenStandardLibs(definitions);
    ASSERT_TRUE(RunChunkIn(definitions, game, true));
    ASSERT_TRUE(RunChunkIn(definitions, mod, false));
    lua_close(definitions);
    EXPECT_FALSE(LuaModText::IsModCharacter(brought));
    ASSERT_TRUE(RunChunkIn(L, game, true));
    ASSERT_TRUE(RunChunkIn(L, mod, false));
    EXPECT_TRUE(LuaModText::IsModCharacter(brought));
}
