// The Lua console in the running program: its field keeps the keyboard
// after commands and after a click in the console's text, the console's key
// closes it, also right after such a click, and opens it again, also after
// it was let go while the field had the keyboard. The console is the
// player's own tool: a line typed in it, and the user folder's console.lua,
// run with the game's rights, which a mod's code has not.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Docked at Mars, the game's interface (which runs only while the console
// is closed) reports how many commands the console had run, each time that
// number is new to it; the commands set it. A quarter of a game second
// after the console's key opened it (five frames at least, at three physics
// steps a frame), the console's field has the keyboard: that is reported.
// The game's clock is reported every quarter of a game second, console open
// or not.
const std::string ConsoleModule = StartDockedAtMarsModule() + R"(
local Input = require 'Input'
local Timer = require 'Timer'
local handlers = Engine.cvgui.handlers
local game = handlers.game
local shown = nil
handlers.game = function(...)
	if game then game(...) end
	local commands = consoleCommands or 0
	if commands ~= shown then
		shown = commands
		print('Interface drawn after command ' .. commands)
	end
end

local keys = Input.CreateInputFrame('ConsoleKey')
local key = Input.RegisterActionBinding('ConsoleKey_Open', 'ConsoleKey.Keys',
	{ activator = { key = Input.keys.backquote } })
keys:AddAction(key)
key:OnPressed(function()
	Timer:CallAt(Game.time + 0.25, function() print('Console settled') end)
end)
Event.Register('onGameStart', function()
	keys:AddToStack()
	Timer:CallEvery(0.25, function() print('Console tick') end)
end)
Event.Register('onGameEnd', function() keys:RemoveFromStack() end)
)";

// A console command that sets the number of commands and reports it.
std::string Command(int n) {
    const std::string number = std::to_string(n);
    return "_G.consoleCommands = " + number + " print('Console command " + number + "')";
}

// The module's clock: a line every quarter of a game second, console open
// or not.
const char* const ConsoleTick = "Console tick\n";

// Due once the module's clock has ticked that often past the log's first
// `from` bytes. What a key or a command brings comes within a few frames, a
// small part of a game second even at three physics steps a frame.
Due TicksPast(const ProgramRun& run, size_t from, int ticks) {
    return {.passed = [&run, from, ticks] {
        const std::string log = run.UserFile("output.txt");
        int counted = 0;
        for (size_t at = log.find(ConsoleTick, from); at != std::string::npos && counted < ticks;
             at = log.find(ConsoleTick, at + 1))
            ++counted;
        return counted >= ticks;
    }};
}

// Waits for the text past the log's first `from` bytes, due two game seconds
// after the wait began.
bool WaitForConsoleLine(const ProgramRun& run, const std::string& text, size_t from) {
    return WaitForLogText(run, text, from, TicksPast(run, LogSize(run), 8));
}

// Holds the key down until the log shows the text past its present end (the
// program took the key), then lets it go; the UI sees only keys held over a
// frame's start.
bool HoldKeyUntil(const OwnDisplay& display, const ProgramRun& run, const std::string& key,
                  const std::string& text) {
    const size_t from = LogSize(run);
    if (InWindow(display, run, {"keydown", key}) != 0)
        return false;
    const bool shown = WaitForConsoleLine(run, text, from);
    return InWindow(display, run, {"keyup", key}) == 0 && shown;
}

// Waits for half a game second (eight frames at least): what the console
// does in the frames after an action is done by then.
bool WaitHalfAGameSecond(const ProgramRun& run) {
    return WaitForConsoleLine(run, ConsoleTick, LogSize(run)) &&
           WaitForConsoleLine(run, ConsoleTick, LogSize(run));
}

// Opens the console with a tap of its key (held, the key would repeat into
// the field) and waits until the field has the keyboard. The tap comes half
// a game second after what came before: in the frame after the console
// closed, the interface still holds the keyboard and a key reaches only it.
bool OpenConsole(const OwnDisplay& display, const ProgramRun& run) {
    if (!WaitHalfAGameSecond(run))
        return false;
    const size_t from = LogSize(run);
    return InWindow(display, run, {"key", "grave"}) == 0 &&
           WaitForConsoleLine(run, "Console settled\n", from);
}

// Clicks the console's text above its field. No script runs in the console's
// frames to report the click taken, so the steps after it wait on the
// console's own lines.
bool ClickConsoleText(const OwnDisplay& display, const ProgramRun& run) {
    return InWindow(display, run, {"mousemove", "--window", "%1", "480", "200", "click", "1"}) == 0;
}

// Closes the console with Escape, which it takes as the key is let go:
// held for half a game second, so that the console has seen it down; true
// once the log shows the text the game's interface writes next.
bool CloseWithEscape(const OwnDisplay& display, const ProgramRun& run, const std::string& text) {
    const size_t from = LogSize(run);
    if (InWindow(display, run, {"keydown", "Escape"}) != 0)
        return false;
    const bool held = WaitHalfAGameSecond(run);
    return InWindow(display, run, {"keyup", "Escape"}) == 0 && held && WaitForConsoleLine(run, text, from);
}

// Types a line into the console and runs it with Return, half a game second
// after what came before, until the log shows the text: the field takes the
// keyboard back in the frame after a Return, and what is typed before it
// has is lost.
bool RunConsoleLine(const OwnDisplay& display, const ProgramRun& run, const std::string& line,
                    const std::string& shown) {
    return WaitHalfAGameSecond(run) && TypeText(display, run, line) &&
           HoldKeyUntil(display, run, "Return", shown);
}

bool RunConsoleCommand(const OwnDisplay& display, const ProgramRun& run, int n) {
    return RunConsoleLine(display, run, Command(n), "Console command " + std::to_string(n) + "\n");
}

// A change of the settings, which only the game's own scripts may make: a
// mod tries it at the game's start, the user folder's console.lua makes it
// then, and a line typed into the console makes it later. Each tells what
// came of it.
const char* const SettingsChangeMod = R"(
Event.Register('onGameStart', function()
	local ok, err = pcall(Game.SetConfigString, 'ConsoleKeyRights', 'the mod')
	print('Mod: a change of the settings ' .. (ok and 'went through' or 'refused: ' .. tostring(err)))
end)
)";
const char* const SettingsChangeConsoleScript = R"(
local Game = require 'Game'
Game.SetConfigString('ConsoleKeyRights', 'console.lua')
print('console.lua: the setting reads ' .. Game.GetConfigString('ConsoleKeyRights'))
)";
const char* const SettingsChangeLine =
    "Game = require('Game') Game.SetConfigString('ConsoleKeyRights', 'a line') "
    "print('Console line: the setting reads ' .. "
    "Game.GetConfigString('ConsoleKeyRights'))";

TEST(ConsoleKey, KeepsTheKeyboardInTheFieldAndClosesAndOpensTheConsole) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("consolekey", ConsoleModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs("-game", 3), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Interface drawn after command 0", 0)) << log();

    ASSERT_TRUE(OpenConsole(display, run)) << log();
    ASSERT_TRUE(RunConsoleCommand(display, run, 1)) << log();
    ASSERT_TRUE(RunConsoleCommand(display, run, 2)) << log();
    // A click in the console's text, above its field, leaves the keyboard
    // with the field: what is typed next is run.
    ASSERT_TRUE(ClickConsoleText(display, run));
    ASSERT_TRUE(WaitHalfAGameSecond(run)) << log();
    ASSERT_TRUE(RunConsoleCommand(display, run, 3)) << log();
    // The key closes the console right after a click, too.
    ASSERT_TRUE(ClickConsoleText(display, run));
    ASSERT_TRUE(HoldKeyUntil(display, run, "grave", "Interface drawn after command 3\n")) << log();

    ASSERT_TRUE(OpenConsole(display, run)) << log();
    ASSERT_TRUE(RunConsoleCommand(display, run, 4)) << log();
    ASSERT_TRUE(HoldKeyUntil(display, run, "grave", "Interface drawn after command 4\n")) << log();

    // The key held until the console has opened is let go while the field
    // has the keyboard, and Escape closes the console: the game saw the key
    // go up all the same, and takes its next press.
    ASSERT_TRUE(WaitHalfAGameSecond(run)) << log();
    ASSERT_TRUE(HoldKeyUntil(display, run, "grave", "Console settled\n")) << log();
    ASSERT_TRUE(RunConsoleCommand(display, run, 5)) << log();
    ASSERT_TRUE(CloseWithEscape(display, run, "Interface drawn after command 5\n")) << log();
    ASSERT_TRUE(OpenConsole(display, run)) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

TEST(ConsoleKey, TheConsolesLinesAndScriptHaveTheGamesRightsAModHasNot) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("consolerights", ConsoleModule + SettingsChangeMod);
    ASSERT_FALSE(home.Path().empty());
    std::ofstream(home.Path() / "Corvane/console.lua") << SettingsChangeConsoleScript;
    ProgramRun run(WindowedGameArgs("-game", 3), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    // The game's start, where the mod and console.lua ran, is over.
    ASSERT_TRUE(WaitForLogText(run, "Interface drawn after command 0", 0)) << log();
    EXPECT_EQ(LogTextAfter(log(), "Mod: a change of the settings "),
              "refused: Game.SetConfigString: a mod may read the settings but not change them")
        << log();
    EXPECT_EQ(LogTextAfter(log(), "console.lua: the setting reads "), "console.lua") << log();

    ASSERT_TRUE(OpenConsole(display, run)) << log();
    ASSERT_TRUE(RunConsoleLine(display, run, SettingsChangeLine, "Console line: the setting reads a line\n"))
        << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

} // namespace
