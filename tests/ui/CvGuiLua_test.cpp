#include "UiLuaTest.h"

#include "lua/LuaEvent.h"
#include "lua/LuaRights.h"
#include "ui/ImGuiStyleStack.h"
#include "ui/LuaFlags.h"

#include <imgui_internal.h>

namespace {

// The few ImGui calls the test handlers need.
int Begin(lua_State* L) {
    lua_pushboolean(L, ImGui::Begin(luaL_checkstring(L, 1)));
    return 1;
}
int End(lua_State*) {
    ImGui::End();
    return 0;
}
int PushColor(lua_State* L) {
    CvGui::StyleStack::PushColor(CvGui::imguiColTable.CheckEnum(L, 1), ImVec4(1, 0, 0, 1));
    return 0;
}
int PopColor(lua_State* L) {
    CvGui::StyleStack::PopColors(int(luaL_optinteger(L, 1, 1)));
    return 0;
}
int BeginGroup(lua_State*) {
    ImGui::BeginGroup();
    return 0;
}

class CvGuiLuaTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        const luaL_Reg functions[] = {{"Begin", Begin},           {"End", End},
                                      {"PushColor", PushColor},   {"PopColor", PopColor},
                                      {"BeginGroup", BeginGroup}, {nullptr, nullptr}};
        lua_newtable(L);
        luaL_setfuncs(L, functions, 0);
        lua_setglobal(L, "ui");
        CvGui::GetHandlers().PushCopyToStack();
        lua_setglobal(L, "handlers");
        CvGui::GetEventQueue().PushCopyToStack();
        lua_setglobal(L, "uiEvents");
    }

    ImGuiContext& Context() { return *ImGui::GetCurrentContext(); }
};

// Whether its caller counts as the game's code.
int l_caller_is_game(LuaRights::Asker L) {
    lua_pushboolean(L, Lua::CallerIsGame(L));
    return 1;
}

TEST_F(CvGuiLuaTest, HandlersRunByNameWithTheirArgument) {
    ASSERT_EQ(Run("calls = {} handlers.game = function(dt) calls[#calls + 1] = dt end"), "");
    CvGui::RunHandler(0.25, "game");
    CvGui::RunHandler(0.5, "never-set");
    ASSERT_EQ(Run("assert(#calls == 1 and calls[1] == 0.25)"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

// A handler of the game's that a mod reads reaches it as every function of
// the game's code does: handed back to the game's code and called there, it runs
// with the mod's rights. An engine function set as a handler judges its
// caller by the stack, and takes the mod for it.
TEST_F(CvGuiLuaTest, AHandlerAModReadsRunsWithTheModsRightsHandedBack) {
    lua_pushcfunction(L, LuaRights::Asking<l_caller_is_game>);
    lua_setglobal(L, "callerIsGame");
    ASSERT_EQ(Run("handlers.probe = callerIsGame function callIt(f) return f() end"), "");
    EXPECT_EQ(Eval("callIt(handlers.probe)"), "true");
    ASSERT_EQ(Run("handed = callIt(handlers.probe)", false, "mod.lua"), "");
    EXPECT_EQ(Eval("handed", false), "false");
    // The mod's own call of it, too.
    EXPECT_EQ(Eval("handlers.probe()", false), "false");
}

// The same, called by the game alone: a mod hands a handler of the game's
// script, as it reads it, to the event queue, which calls it later with no
// line of the mod's on the stack. It still acts for the mod; the game's own
// registration of it acts for the game.
TEST_F(CvGuiLuaTest, AHandlerAModHandsToTheEventQueueActsForTheModWhenTheGameCallsIt) {
    const struct EventQueue {
        EventQueue() { LuaEvent::Init(); }
        ~EventQueue() { LuaEvent::Uninit(); }
    } events;
    lua_pushcfunction(L, LuaRights::Asking<l_caller_is_game>);
    lua_setglobal(L, "callerIsGame");
    ASSERT_EQ(Run("handlers.probe = function(who) seen[who] = callerIsGame() end seen = {} "
                  "require('Event').Register('onGame', handlers.probe)"),
              "");
    ASSERT_EQ(Run("local Event = require 'Event' Event.Register('onMod', handlers.probe) "
                  "Event.Queue('onMod', 'mod') Event.Queue('onGame', 'game')",
                  false, "mod.lua"),
              "");
    LuaEvent::Emit();
    EXPECT_TRUE(FatalMessages().empty()) << FatalMessages()[0];
    EXPECT_EQ(Eval("seen.mod"), "false");
    EXPECT_EQ(Eval("seen.game"), "true");
}

// The handlers hold functions only: anything else is refused where a script
// assigns it, naming the handler and the script's line, and the handler
// already there stays; nothing reaches past the table to its store.
TEST_F(CvGuiLuaTest, HandlersAreFunctionsOrNothing) {
    ASSERT_EQ(Run("handlers.game = function() end kept = handlers.game"), "");
    const std::pair<const char*, const char*> refused[] = {
        {"handlers.game = 42", "mod.lua:1: handler 'game' must be a function or nil, got number"},
        {"local h = handlers\nh.game = {}", "mod.lua:2: handler 'game' must be a function or nil, got table"},
        {"handlers[1] = print", "mod.lua:1: handler names are strings, got number"},
        {"rawset(handlers, 'game', 42)", "rawset' (table expected, got userdata)"},
        {"local _, store = pairs(handlers) rawset(store, 'game', 42)",
         "rawset' (table expected, got userdata)"},
    };
    for (const auto& [code, error] : refused) {
        EXPECT_NE(Run(code, false, "mod.lua").find(error), std::string::npos)
            << code << ": " << Run(code, false, "mod.lua");
        EXPECT_EQ(Eval("rawequal(handlers.game, kept)"), "true") << code;
    }
    ASSERT_EQ(Run("handlers.other = print handlers.game = nil", false, "mod.lua"), "");
    EXPECT_EQ(
        Eval("(function() local names = {} for name, f in pairs(handlers) do names[#names + 1] = name .. "
             "(type(f) == 'function' and '' or '!') end return table.concat(names) end)()"),
        "other");
}

TEST_F(CvGuiLuaTest, FailingHandlerIsReportedAndLeavesImGuiBalanced) {
    ASSERT_EQ(Run("handlers.game = function() ui.Begin('w') ui.PushColor('Button') ui.PushColor('TextLink') "
                  "ui.BeginGroup() error('handler broke') end"),
              "");
    ImGui::NewFrame();
    CvGui::RunHandler(0.1, "game");
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_NE(FatalMessages()[0].find("handler broke"), std::string::npos);
    EXPECT_EQ(Context().CurrentWindowStack.Size, 1); // only ImGui's implicit window
    EXPECT_EQ(Context().ColorStack.Size, 0);
    EXPECT_EQ(Context().GroupStack.Size, 0);
    EXPECT_EQ(CvGui::StyleStack::ColorDepth(), 0);
    EXPECT_TRUE(Logged(Log::Severity::Warning, "Missing End()"));
    ImGui::EndFrame(); // would abort on an unbalanced stack
    EXPECT_EQ(lua_gettop(L), 0);
}

// A yield no coroutine can take names the handler's line.
TEST_F(CvGuiLuaTest, YieldingHandlerIsReportedWithItsLine) {
    ASSERT_EQ(Run("handlers.game = function()\n coroutine.yield() end", true, "hud.lua"), "");
    ImGui::NewFrame();
    CvGui::RunHandler(0.1, "game");
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_EQ(FatalMessages()[0].rfind("hud.lua:2: attempt to yield from outside a coroutine\n", 0), 0u)
        << FatalMessages()[0];
    ImGui::EndFrame();
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CvGuiLuaTest, StackSnapshotUnwindsToWhereItWasTaken) {
    lua_getglobal(L, "require");
    lua_pushstring(L, "CvGui");
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK) << lua_tostring(L, -1);
    lua_setglobal(L, "CvGui");
    ImGui::NewFrame();
    ASSERT_EQ(Run("ui.Begin('outer') ui.PushColor('Text') local s = CvGui.GetImguiStack() "
                  "clean = CvGui.CleanupImguiStack(s) "
                  "ui.Begin('inner') ui.PushColor('Button') ui.PushColor('DockingPreview') "
                  "dirty = CvGui.CleanupImguiStack(s)"),
              "");
    ASSERT_EQ(Run("assert(clean == true and dirty == false)"), "");
    EXPECT_EQ(Context().CurrentWindowStack.Size, 2); // "outer" stays open
    EXPECT_EQ(Context().ColorStack.Size, 1);
    EXPECT_EQ(CvGui::StyleStack::ColorDepth(), 1);
    EXPECT_TRUE(Logged(Log::Severity::Debug, "ImGui error handler cleaned up:"));
    EXPECT_NE(Run("CvGui.CleanupImguiStack({})").find("bad argument #1"), std::string::npos);
    ASSERT_EQ(Run("ui.PopColor(5) ui.End()"), ""); // extra pops are ignored
    ImGui::EndFrame();
}

TEST_F(CvGuiLuaTest, UiEventsReachTheirHandlersOnEmit) {
    ASSERT_EQ(Run("got = nil uiEvents.Register('onFocusLost', function(x) got = x end) "
                  "uiEvents.Queue('onFocusLost', 7)"),
              "");
    ASSERT_EQ(Run("assert(got == nil)"), "");
    CvGui::EmitEvents();
    ASSERT_EQ(Run("assert(got == 7)"), "");
}

TEST_F(CvGuiLuaTest, ThemeSetsWhatItNamesAndRoundsTheRestDown) {
    ImGuiStyle style;
    style.Colors[ImGuiCol_Text] = ImVec4(0.5f, 0.5f, 0.5f, 1.0f); // 127.5: not a multiple of 1/255
    style.Alpha = 0.75f;
    CvGui::LoadThemeFromDisk("tiny");
    CvGui::LoadTheme(&style, "tiny");
    EXPECT_EQ(style.Colors[ImGuiCol_Button].x, 1.0f);
    EXPECT_EQ(style.Colors[ImGuiCol_Button].y, 0.0f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_Text].x, 127.0f / 255.0f);
    EXPECT_EQ(style.WindowRounding, 7.0f);
    EXPECT_EQ(style.FramePadding.x, 3.0f);
    EXPECT_EQ(style.Alpha, 0.75f);
    const ImGuiStyle once = style;
    CvGui::LoadTheme(&style, "tiny");
    EXPECT_EQ(std::memcmp(&once, &style, sizeof(ImGuiStyle)), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CvGuiLuaTest, BrokenThemesKeepTheStyle) {
    ImGuiStyle style;
    const ImGuiStyle before = style;
    for (const char* name : {"missing", "broken", "wrongtype", "aborting"}) {
        SCOPED_TRACE(name);
        CvGui::LoadThemeFromDisk(name);
        CvGui::LoadTheme(&style, name);
        EXPECT_EQ(std::memcmp(&before, &style, sizeof(ImGuiStyle)), 0);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_TRUE(Logged(Log::Severity::Info, "Unable to load theme missing from lua!"));
    EXPECT_TRUE(Logged(Log::Severity::Error, "Unable to apply theme"));
    EXPECT_TRUE(Logged(Log::Severity::Error, "Alpha must lie between 0 and 1"));
}

TEST_F(CvGuiLuaTest, DefaultThemeLoads) {
    ImGuiStyle style;
    CvGui::LoadThemeFromDisk("default");
    CvGui::LoadTheme(&style, "default");
    EXPECT_EQ(style.WindowRounding, 0.0f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ButtonActive].x, 64.0f / 255.0f);
    EXPECT_FALSE(Logged(Log::Severity::Error, "theme"));
}

} // namespace

namespace {

// The entry package reaches the handlers through the Engine module (not
// registered in this test): without it loading is a fatal script error that
// names the module, and no handler is set.
TEST_F(CvGuiLuaTest, EntryPackageNeedsTheEngineModule) {
    Run("require 'cvgui'");
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_NE(FatalMessages()[0].find("could not load module 'Engine'"), std::string::npos)
        << FatalMessages()[0];
    EXPECT_EQ(Run("for name in pairs(handlers) do error(name) end"), "");
}

} // namespace
