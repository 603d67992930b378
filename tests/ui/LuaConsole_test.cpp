/*
 * Drives the Lua console both directly, through ExecLua, HistoryNav, Complete and Toggle, and
 * through whole ImGui frames with key states set by hand. The tests read back the three things
 * these calls share: the output lines, the history and currentLine, the text being typed. In the
 * frame tests keys are set before NewFrame, the console draws between NewFrame and Render, and
 * what a frame left behind is read before Render ends it.
 */
#include "UiLuaTest.h"

#include "ui/LuaConsole.h"

#include "app/InputManager.h"
#include "core/IniConfig.h"

#include <SDL.h>

#include <imgui_internal.h>

namespace {

// Gives each test a console with its own input manager. The console gets a raw pointer to the
// manager, so the manager is made first and, in TearDown, released last; both go before the base
// class tears down.
class LuaConsoleTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        input = std::make_unique<Input::Manager>(&settings, nullptr);
        LuaConsole::RegisterBinding(input.get());
        console = std::make_unique<LuaConsole>(input.get(), [this] { return gameRunning; });
        console->SetupBindings();
    }
    void TearDown() override {
        console.reset();
        input.reset();
        UiLuaTest::TearDown();
    }

    // The output lines added since the mark.
    std::vector<std::string> OutputSince(size_t mark) {
        // The mark is an earlier GetOutput().size(). It works only while the output is below its
        // bound: once old lines are dropped the size stands still and the mark no longer points at
        // the same line.
        const std::vector<std::string> all = console->GetOutput();
        return std::vector<std::string>(all.begin() + long(mark), all.end());
    }

    // Read by the console's callback at each call, so a test can start or stop the game by
    // changing it.
    bool gameRunning = true;
    IniConfig settings;
    std::unique_ptr<Input::Manager> input;
    std::unique_ptr<LuaConsole> console;
};

using Lines = std::vector<std::string>;

TEST_F(LuaConsoleTest, LinesShowTheirResults) {
    // The flag is what ExecLua must return: true for a line that ran, false for one that did not
    // compile or raised an error.
    struct Case {
        const char* line;
        bool replaced;
        Lines output;
    };
    // One result is shown bare, several are numbered, and an assignment shows none. A line that
    // fails while running is echoed before its error, one that does not compile is not. A failing
    // __tostring spoils only the text of the result: the line still counts as run.
    const Case cases[] = {
        {"1+1", true, {"> 1+1", "2"}},
        {"x = 5", true, {"> x = 5"}},
        {"(function() return 1, 'a' end)()", true, {"> (function() return 1, 'a' end)()", "[1] 1", "[2] a"}},
        {"error('boom', 0)", false, {"> error('boom', 0)", "boom"}},
        {"x = = 1", false, {"[T] console:1: unexpected symbol near '='"}},
        {"setmetatable({}, {__tostring = function() error('no') end})",
         true,
         {"> setmetatable({}, {__tostring = function() error('no') end})",
          "<internal error when converting result to string>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t mark = console->GetOutput().size();
        console->currentLine = c.line;
        EXPECT_EQ(console->ExecLua(c.line), c.replaced);
        EXPECT_EQ(OutputSince(mark), c.output);
    }
    // Console assignments stay in its own table.
    lua_getglobal(L, "x");
    // The assignment must not reach the script's globals; the value 5 is found in the table kept
    // in the registry instead.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_getfield(L, LUA_REGISTRYINDEX, "ConsoleGlobal");
    lua_getfield(L, -1, "x");
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_settop(L, 0);
    // Only lines that ran enter the history, and a repeat only once.
    console->ExecLua("x = 5");
    // The two failed lines are missing. "x = 5" stands twice, since other lines ran between its
    // two runs.
    EXPECT_EQ(
        console->GetHistory(),
        (std::deque<std::string>{"1+1", "x = 5", "(function() return 1, 'a' end)()",
                                 "setmetatable({}, {__tostring = function() error('no') end})", "x = 5"}));
}

// The console is the player's own tool: its lines run with the game's
// rights, a protected function and the game's own tables included.
TEST_F(LuaConsoleTest, LinesRunWithTheGamesRights) {
    // The order matters: the second line reports the mode that the first one switched on.
    const std::pair<const char*, Lines> lines[] = {
        {"debug.enabledmode()", {"> debug.enabledmode()"}},
        {"debug.dmodeenabled()", {"> debug.dmodeenabled()", "true"}},
        {"type(require('Event'))", {"> type(require('Event'))", "table"}},
    };
    for (const auto& [line, output] : lines) {
        const size_t mark = console->GetOutput().size();
        console->ExecLua(line);
        EXPECT_EQ(OutputSince(mark), output) << line;
    }
}

// An unfinished statement is no error: ExecLua returns true, adds a line break to currentLine and
// leaves the history alone. Once the rest arrives the whole text runs, echoed with "> " before its
// first line and two spaces before the next.
TEST_F(LuaConsoleTest, IncompleteStatementWaitsForTheRest) {
    console->currentLine = "for i=1,2 do";
    EXPECT_TRUE(console->ExecLua(console->currentLine));
    EXPECT_EQ(console->currentLine, "for i=1,2 do\n");
    EXPECT_TRUE(console->GetHistory().empty());
    const size_t mark = console->GetOutput().size();
    console->currentLine += "y = i end";
    EXPECT_TRUE(console->ExecLua(console->currentLine));
    EXPECT_EQ(OutputSince(mark), (Lines{"> for i=1,2 do", "  y = i end"}));
}

TEST_F(LuaConsoleTest, HistoryBrowsesAndReturnsToTheTypedLine) {
    EXPECT_FALSE(console->HistoryNav(true));
    console->ExecLua("a = 1");
    console->ExecLua("b = 2");
    console->currentLine = "typing";
    // The typed line is one stop in a ring with the history: going up from the oldest entry leads
    // back to it, and going down from it leads to the oldest.
    const std::pair<bool, const char*> steps[] = {
        {true, "b = 2"},  {true, "a = 1"},  {true, "typing"},
        {false, "a = 1"}, {false, "b = 2"}, {false, "typing"},
    };
    for (const auto& [up, expected] : steps) {
        EXPECT_TRUE(console->HistoryNav(up));
        EXPECT_EQ(console->currentLine, expected);
    }
}

TEST_F(LuaConsoleTest, TabCompletesNames) {
    console->ExecLua(
        "Gamma = 1 Gallery = 2 obj = {Get = function() end, GetX = function() end, Gx = 1, _hid = 3}");
    struct Case {
        const char* text;
        bool backwards;
        const char* result; // null: nothing to complete
    };
    // Forwards takes the first match in sorted order, backwards the last, so "Ga" gives Gallery or
    // Gamma. After a colon only functions count, which is why "obj:Gx" finds nothing while "obj.G"
    // can give Gx. A path with an empty part or an unknown table completes to nothing.
    const Case cases[] = {
        {"Ga", false, "Gallery"},   {"Ga", true, "Gamma"},         {"obj:G", false, "obj:Get"},
        {"obj:Gx", false, nullptr}, {"obj.G", true, "obj.Gx"},     {"obj.", false, "obj.Get"},
        {"print(", false, nullptr}, {"", false, nullptr},          {"obj..G", false, nullptr},
        {".G", false, nullptr},     {"nothing.G", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        console->currentLine = c.text;
        EXPECT_EQ(console->Complete(c.backwards), c.result != nullptr);
        if (c.result) {
            EXPECT_EQ(console->currentLine, c.result);
        }
    }
}

TEST_F(LuaConsoleTest, LogLinesDownToDebugAppearAndOutputIsBounded) {
    Log::Info("an info line\n");
    Log::Verbose("a verbose line\n");
    const Lines output = console->GetOutput();
    EXPECT_NE(std::find(output.begin(), output.end(), "an info line"), output.end());
    EXPECT_EQ(std::find(output.begin(), output.end(), "a verbose line"), output.end());

    // Each pass adds an echo and a result, so the output overflows well before the end. Counting
    // from 0, the last result is MAX_OUTPUT_LINES + 9, which shows that the oldest lines are the
    // ones dropped.
    for (size_t i = 0; i < LuaConsole::MAX_OUTPUT_LINES + 10; i++)
        console->ExecLua("return " + std::to_string(i));
    const Lines bounded = console->GetOutput();
    EXPECT_EQ(bounded.size(), LuaConsole::MAX_OUTPUT_LINES);
    EXPECT_EQ(bounded.back(), std::to_string(LuaConsole::MAX_OUTPUT_LINES + 9));
    EXPECT_EQ(console->GetHistory().size(), LuaConsole::MAX_HISTORY);
}

TEST_F(LuaConsoleTest, TogglesOnlyWhileAGameRuns) {
    const InputBindings::Action* action = input->GetActionBinding("BindToggleLuaConsole");
    EXPECT_EQ(action->binding.activator, InputBindings::KeyBinding::Key(SDLK_BACKQUOTE));
    EXPECT_TRUE(input->bindingPages["General"]["Miscellaneous"].count("BindToggleLuaConsole"));
    gameRunning = false;
    console->Toggle();
    EXPECT_FALSE(console->IsActive());
    gameRunning = true;
    console->Toggle();
    EXPECT_TRUE(console->IsActive());
    console->Toggle();
    EXPECT_FALSE(console->IsActive());
}

// Escape closes the console as it is let go: the game's menu, which opens on
// Escape's release and runs only in the frames after the console's, must not
// see that release. Close (on a death, at a game's start) is harmless twice.
TEST_F(LuaConsoleTest, EscapeClosesOnReleaseAndCloseIsIdempotent) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    console->Toggle();
    ASSERT_TRUE(console->IsActive());
    // Runs one frame and tells whether code running after the console, with the console closed,
    // would see Escape's release. ImGui reports a release for one frame only, so the frame that
    // closes the console may still hold it, but the next must not.
    const auto frame = [&](bool escapeDown) {
        io.KeysDown[SDL_SCANCODE_ESCAPE] = escapeDown;
        ImGui::NewFrame();
        if (console->IsActive())
            console->Draw();
        const bool releasedAfter = !console->IsActive() && ImGui::IsKeyReleased(SDL_SCANCODE_ESCAPE);
        ImGui::Render();
        return releasedAfter;
    };
    frame(false);
    frame(true);
    EXPECT_TRUE(console->IsActive()) << "closed on the press";
    frame(true);
    EXPECT_TRUE(console->IsActive());
    frame(false);
    EXPECT_FALSE(console->IsActive());
    EXPECT_FALSE(frame(false)) << "the next frame still sees Escape's release";

    console->Close();
    EXPECT_FALSE(console->IsActive());
    console->Toggle();
    console->Close();
    console->Close();
    EXPECT_FALSE(console->IsActive());
    console->Toggle();
    EXPECT_TRUE(console->IsActive());
}

// While the console's field has the keyboard the UI takes every key: the
// toggle key seen there closes the console, and its character is dropped.
// The press that opened the console (seen by the UI in the window's first
// frame) does not close it again.
TEST_F(LuaConsoleTest, ToggleKeyInTheFieldClosesWithoutTyping) {
    // The keymap that turns keycodes into scancodes comes with video.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ImGuiIO& io = ImGui::GetIO();
    const int backquote = SDL_GetScancodeFromKey(SDLK_BACKQUOTE);
    ASSERT_EQ(backquote, SDL_SCANCODE_GRAVE);
    // Holding the key also queues its character, as typing would. The queue is measured before
    // Render, because the end of the frame empties it.
    const auto frame = [&](bool down) {
        io.KeysDown[backquote] = down;
        if (down)
            io.AddInputCharacter('`');
        ImGui::NewFrame();
        if (console->IsActive())
            console->Draw();
        const int queued = io.InputQueueCharacters.Size;
        ImGui::Render();
        return queued;
    };
    console->Toggle();
    frame(true);
    EXPECT_TRUE(console->IsActive()) << "closed by the press that opened it";
    frame(false);
    frame(false);
    ASSERT_TRUE(console->IsActive());
    // A fresh press, after frames with the key up, closes the console at once, unlike Escape,
    // which waits for the release.
    EXPECT_EQ(frame(true), 0) << "the key's character stayed queued for the field";
    EXPECT_FALSE(console->IsActive());
    frame(false);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Enter runs the line and leaves the field; the field takes the keyboard
// back, after an empty line too, so the next line can be typed at once.
TEST_F(LuaConsoleTest, FieldKeepsTheKeyboardAfterEnter) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    // Returns whether some widget is active after drawing; the console is all that is drawn here,
    // so that is its field.
    const auto frame = [&](bool enterDown) {
        io.KeysDown[SDL_SCANCODE_RETURN] = enterDown;
        ImGui::NewFrame();
        console->Draw();
        const bool fieldActive = ImGui::GetActiveID() != 0;
        ImGui::Render();
        return fieldActive;
    };
    console->Toggle();
    // The field gets the keyboard only after the window's first frame, hence the second one before
    // the check.
    frame(false);
    ASSERT_TRUE(frame(false));
    for (const char* line : {"1+1", ""}) {
        SCOPED_TRACE(line);
        for (const char* c = line; *c; ++c)
            io.AddInputCharacter(*c);
        frame(false);
        frame(true);
        frame(false);
        EXPECT_TRUE(frame(false));
    }
    // The empty line gave the keyboard back but left no entry.
    EXPECT_EQ(console->GetHistory(), std::deque<std::string>{"1+1"});
}

TEST_F(LuaConsoleTest, GameStartGivesAFreshConsoleTable) {
    console->ExecLua("kept = 1");
    // Queue only stores the event; _Emit delivers it, so the table is replaced before the next
    // line runs.
    ASSERT_EQ(Run("local Event = require 'Event' Event.Queue('onGameStart') Event._Emit()"), "");
    console->currentLine = "kept";
    const size_t mark = console->GetOutput().size();
    console->ExecLua("kept");
    EXPECT_EQ(OutputSince(mark), (Lines{"> kept", "nil"}));
}

TEST_F(LuaConsoleTest, DrawShowsTheWindowBalanced) {
    console->ExecLua("'hello' .. ' world'");
    for (int frame = 0; frame < 2; frame++) {
        ImGui::NewFrame();
        console->Draw();
        ImGui::Render();
    }
    ImGuiWindow* window = ImGui::FindWindowByName("Lua Console");
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Size.x, 320.0f);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    // The stack is empty only when each Begin, that of ImGui's own fallback window included, has
    // met its End.
    EXPECT_EQ(ImGui::GetCurrentContext()->CurrentWindowStack.Size, 0);
}

} // namespace
