// Text typed into the game menu's save name at five frames a second, as the
// slowest machine draws them, reaches the field whole and in order: keys
// typed in the frame of the click that gave the field the keyboard, a
// Backspace between letters typed within one frame, a Ctrl+A typed within
// one frame and one whose Ctrl went down frames before its A (the text
// replaced by what follows either), and keys typed slower than the frames
// come. The save is written under the name typed.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

// Docked at Mars; from a game second on until the game is saved every
// frame of the game's interface takes 200 ms of the clock (the program's
// end, with its bounded grace, runs at full speed). The save name field's
// text is reported whenever it changes, and the interface's Ctrl when it
// goes down.
const std::string SlowFieldModule = StartDockedAtMarsModule() + R"(
local Timer = require 'Timer'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers
local slow, ctrl = false, false
Event.Register('onGameStart', function()
	Timer:CallAt(Game.time + 1, function()
		local draw = handlers.game
		handlers.game = function(...)
			local done = slow and Engine.ticks + 200 or 0
			while Engine.ticks < done do end
			if Engine.cvgui.key_ctrl ~= ctrl then
				ctrl = not ctrl
				if ctrl then print('Typing: Ctrl held') end
			end
			return draw(...)
		end
		slow = true
		print('Typing: slow frames')
	end)
end)
local saveGame = Game.SaveGame
Game.SaveGame = function(...)
	slow = false
	print('Typing: frames at full speed')
	return saveGame(...)
end
local inputText, field = ui.InputText, nil
ui.InputText = function(label, ...)
	local text, changed = inputText(label, ...)
	if label == "##savename" and text ~= field then
		field = text
		print("Typing: field " .. text)
	end
	return text, changed
end
)";

} // namespace

TEST(SlowTyping, EveryKeyReachesTheFieldInOrder) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("slowtyping", SlowFieldModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Typing: slow frames\n", 0)) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    const std::optional<WidgetRect> field = WaitForWidget(run, "##savename", menu);
    ASSERT_TRUE(field.has_value()) << log();

    // What xdotool does (its "type" takes the rest of the command as the
    // text), and the field's text afterwards (it holds "quicksave" at
    // first).
    const std::string click[] = {"mousemove",
                                 "--window",
                                 "%1",
                                 std::to_string(field->x0 + 3),
                                 std::to_string((field->y0 + field->y1) / 2),
                                 "click",
                                 "1"};
    const struct {
        std::vector<std::string> actions;
        // The field's text afterwards, or another line of the module's.
        std::string awaited;
    } typed[] = {
        // A click at the text's start, End and the keys right after it.
        {{click[0], click[1], click[2], click[3], click[4], click[5], click[6], "key", "End", "type",
          "--delay", "150", "phobos ore 14t"},
         "field quicksavephobos ore 14t"},
        {{"key", "--delay", "20", "space", "a", "b", "BackSpace", "c"}, "field quicksavephobos ore 14t ac"},
        {{"key", "ctrl+a", "type", "--delay", "150", "phobos ore 14t"}, "field phobos ore 14t"},
        // Ctrl held from an earlier frame, its A let go with it.
        {{"keydown", "ctrl"}, "Ctrl held"},
        {{"key", "a", "keyup", "ctrl", "type", "--delay", "150", "mars ice 9t"}, "field mars ice 9t"},
        {{"type", "--delay", "100", " abcdefghijklmnopqrstuvwxyz"},
         "field mars ice 9t abcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& [actions, awaited] : typed) {
        const size_t from = LogSize(run);
        ASSERT_EQ(InWindow(display, run, actions), 0);
        EXPECT_TRUE(WaitForLogText(run, "Typing: " + awaited + "\n", from, Due{.frames = 60}))
            << awaited << "\n"
            << log().substr(from);
    }
    ASSERT_TRUE(ClickWidget(display, run, "Save", menu)) << log();
    EXPECT_TRUE(WaitForUserFile(run, "savefiles/mars ice 9t abcdefghijklmnopqrstuvwxyz")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Typing: frames at full speed\n", menu)) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

namespace {

// Docked at Mars; reports the save name field's length when it changes and
// what the game menu tells of a save.
const std::string SaveNameModule = StartDockedAtMarsModule() + R"(
local ui = require 'CvGui'
local inputText, length = ui.InputText, nil
ui.InputText = function(label, ...)
	local text, changed = inputText(label, ...)
	if label == "##savename" and #text ~= length then
		length = #text
		print("Name: field of " .. length .. " bytes")
	end
	return text, changed
end
local textWrapped, told = ui.TextWrapped, nil
ui.TextWrapped = function(text, ...)
	if type(text) == "string" and text ~= told and (text:find("name", 1, true) or text:find("Saved", 1, true)) then
		told = text
		print("Name: told " .. text)
	end
	return textWrapped(text, ...)
end
Event.Register('onGameStart', function() print('Name: started') end)
)";

} // namespace

// The save name field takes no more than a save's name holds, however much
// is typed; a name with a character no file's name holds is refused,
// naming it.
TEST(SlowTyping, TheSaveNameTakesWhatASaveHoldsAndARefusalSaysWhy) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("savename", SaveNameModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Name: started\n", 0)) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    const std::optional<WidgetRect> field = WaitForWidget(run, "##savename", menu);
    ASSERT_TRUE(field.has_value()) << log();
    const std::vector<std::string> select = {"mousemove",
                                             "--window",
                                             "%1",
                                             std::to_string(field->x0 + 3),
                                             std::to_string((field->y0 + field->y1) / 2),
                                             "click",
                                             "1",
                                             "key",
                                             "ctrl+a"};

    // A colon.
    size_t from = LogSize(run);
    std::vector<std::string> typeColon = select;
    typeColon.insert(typeColon.end(), {"type", "--delay", "20", "ore:14t"});
    ASSERT_EQ(InWindow(display, run, typeColon), 0);
    ASSERT_TRUE(WaitForLogText(run, "Name: field of 7 bytes\n", from, Due{.frames = 120})) << log();
    from = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Save", menu)) << log();
    EXPECT_TRUE(WaitForLogText(run,
                               "Name: told A saved game's name can't hold the character ':', which a file's "
                               "name can't.\n",
                               from, Due{.frames = 60}))
        << log().substr(from);

    // 300 characters: the field keeps a save's name's 255 bytes, and the
    // game is saved under them.
    from = LogSize(run);
    std::vector<std::string> typeLong = select;
    typeLong.insert(typeLong.end(), {"type", "--delay", "1", std::string(300, 'x')});
    ASSERT_EQ(InWindow(display, run, typeLong), 0);
    EXPECT_EQ(log().find("Name: field of 256 bytes", from), std::string::npos) << log().substr(from);
    ASSERT_TRUE(WaitForLogText(run, "Name: field of 255 bytes\n", from, Due{.frames = 60})) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Save", menu)) << log();
    EXPECT_TRUE(WaitForUserFile(run, "savefiles/" + std::string(255, 'x'))) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
