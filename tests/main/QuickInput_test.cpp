// Input at a few frames a second reaches the interface within a frame or two,
// whatever came before it: after three thousand characters typed at the main
// menu, with Ctrl held or not, a key tapped and three clicks on Load take at
// once, the letters typed with Ctrl opening nothing; and a click whose
// release the pointer leaves right after, before the next frame, counts on
// the button it was made on, the time buttons' 10x and the game menu's Load.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The module's line for each frame it slowed down.
const char* const FrameLine = "Quick: frame\n";

// Reports each button that took a click ("Quick: clicked <label>").
const char* const ClickedButtonsModule = R"(
local ui = require 'CvGui'
local button = ui.Button
local function report(label, clicked, ...)
	if clicked then print('Quick: clicked ' .. label) end
	return clicked, ...
end
ui.Button = function(label, ...)
	return report(label, button(label, ...))
end
)";

// Every frame of the main menu takes a third of a second of the clock, and
// says when F9 was let go; the performance window says once that it shows.
const std::string SlowMenuModule = std::string(ClickedButtonsModule) + R"(
local Engine = require 'Engine'
local handlers = Engine.cvgui.handlers
local draw, slow = handlers.mainMenu, false
local F9 = 0x40000042
local tabs, shown = handlers['debug-tabs'], false
handlers['debug-tabs'] = function(...)
	if not shown then
		shown = true
		print('Quick: performance window')
	end
	if tabs then return tabs(...) end
end
handlers.mainMenu = function(...)
	local done = Engine.ticks + 333
	while Engine.ticks < done do end
	if not slow then
		slow = true
		print('Quick: slow frames')
	end
	print('Quick: frame')
	if ui.IsKeyReleased(F9) then print('Quick: F9 released') end
	return draw(...)
end
)";

// Every frame of the main menu takes a third of a second of the clock, and
// a window with a text field shows over the menu, the field given the
// keyboard; from the frame F9 is let go the module prints the field's text
// in hexadecimal whenever it changes ("Quick: field <hex>"), as typing that
// waits may still reach it.
const std::string ThirdOfASecondFieldModule = R"(
local ui = require 'CvGui'
local Engine = require 'Engine'
local handlers = Engine.cvgui.handlers
local draw, field, text, shown = handlers.mainMenu, nil, '', nil
local F9 = 0x40000042
local function hex(bytes)
	return (bytes:gsub('.', function(c) return string.format('%02x', c:byte()) end))
end
handlers.mainMenu = function(...)
	local done = Engine.ticks + 333
	while Engine.ticks < done do end
	print('Quick: frame')
	local result = draw(...)
	ui.SetNextWindowPos(Vector2(100, 100), 'Always')
	ui.SetNextWindowSize(Vector2(600, 100), 'Always')
	ui.Begin('quickfield', {})
	if not field then ui.SetKeyboardFocusHere() end
	text = ui.InputText('##quickfield', text)
	ui.End()
	if field == 'focused' then print('Quick: field ready') end
	field = field and 'ready' or 'focused'
	if ui.IsKeyReleased(F9) then shown = shown or false end
	if shown ~= nil and shown ~= text then
		shown = text
		print('Quick: field ' .. hex(text))
	end
	return result
end
)";

// Docked at Mars; from a game second on every frame of the game's interface
// takes 200 ms of the clock.
const std::string SlowGameModule = StartDockedAtMarsModule() + ClickedButtonsModule + R"(
local Timer = require 'Timer'
local handlers = Engine.cvgui.handlers
Event.Register('onGameStart', function()
	Timer:CallAt(Game.time + 1, function()
		local draw = handlers.game
		handlers.game = function(...)
			local done = Engine.ticks + 200
			while Engine.ticks < done do end
			print('Quick: frame')
			return draw(...)
		end
		print('Quick: slow frames')
	end)
end)
)";

// How many slowed frames the log shows past its first `from` bytes.
int FramesSince(const ProgramRun& run, size_t from) {
    const std::string log = run.UserFile("output.txt");
    int frames = 0;
    for (size_t at = log.find(FrameLine, from); at != std::string::npos; at = log.find(FrameLine, at + 1))
        ++frames;
    return frames;
}

// Due once that many slowed frames passed.
Due WithinFrames(const ProgramRun& run, size_t from, int frames) {
    return Due{.passed = [&run, from, frames] { return FramesSince(run, from) > frames; }};
}

// The middle of a widget, as xdotool's coordinates.
std::vector<std::string> MiddleArgs(const WidgetRect& rect) {
    return {std::to_string((rect.x0 + rect.x1) / 2), std::to_string((rect.y0 + rect.y1) / 2)};
}

// Clicks the middle of the widget and moves the pointer to (x, y) 50 ms
// after the button went up; answers whether the widget took the click within
// four frames of the interface: the one under way, the press's, the
// release's and one to spare.
bool ClickAndMoveOn(const OwnDisplay& display, const ProgramRun& run, const std::string& label,
                    const WidgetRect& rect, int x, int y) {
    const size_t from = LogSize(run);
    const std::vector<std::string> middle = MiddleArgs(rect);
    if (InWindow(display, run,
                 {"mousemove", "--window", "%1", middle[0], middle[1], "click", "1", "sleep", "0.05",
                  "mousemove", "--window", "%1", std::to_string(x), std::to_string(y)}) != 0)
        return false;
    return WaitForLogText(run, "Quick: clicked " + label + "\n", from, WithinFrames(run, from, 4));
}

// The game at its main menu slowed to three frames a second, its Load
// button seen.
struct SlowMenu {
    OwnDisplay display;
    TestUserFolder home{"quickmenu", SlowMenuModule, ModuleSource::Game};
    std::unique_ptr<ProgramRun> run;
    std::optional<WidgetRect> load;

    // Starts the game; answers whether its menu came slowed, Load seen.
    bool Start() {
        if (display.Name().empty() || home.Path().empty())
            return false;
        run = std::make_unique<ProgramRun>(WindowedGameArgs(), WindowedEnv(display, home));
        if (!WaitForLogText(*run, "Quick: slow frames\n", 0))
            return false;
        load = WaitForWidget(*run, "Load");
        return load.has_value();
    }
    std::string Log() const { return run ? run->UserFile("output.txt") : std::string(); }
};

// Three thousand letters and digits, a capital among them every few, of a
// line repeated (no Space or Return: they would act on the menu).
std::string TypedLetters(const std::string& line) {
    std::string text;
    for (size_t i = 0; text.size() < 3000; ++i)
        text += line[i % line.size()];
    return text;
}

// Clicks Load three times; each click takes within four frames: the one
// under way, the press's, the release's and one to spare.
void ClickLoadThrice(const SlowMenu& menu) {
    const std::vector<std::string> middle = MiddleArgs(*menu.load);
    for (int click = 0; click < 3; ++click) {
        const size_t from = LogSize(*menu.run);
        ASSERT_EQ(InWindow(menu.display, *menu.run,
                           {"mousemove", "--window", "%1", middle[0], middle[1], "click", "1"}),
                  0);
        ASSERT_TRUE(
            WaitForLogText(*menu.run, "Quick: clicked Load\n", from, WithinFrames(*menu.run, from, 4)))
            << "click " << click << "\n"
            << menu.Log().substr(from);
    }
}

} // namespace

TEST(QuickInput, KeysAndClicksTakeAtOnceAfterThousandsOfTypedCharacters) {
    SlowMenu menu;
    ASSERT_TRUE(menu.Start()) << menu.Log();
    ProgramRun& run = *menu.run;
    ASSERT_EQ(InWindow(menu.display, run,
                       {"type", "--delay", "1", TypedLetters("TheQuick7brownFoxJumps0overTheLazyDog")}),
              0);

    // A key tapped right after is let go within four frames, as the clicks
    // after it take.
    const size_t from = LogSize(run);
    ASSERT_EQ(InWindow(menu.display, run, {"key", "F9"}), 0);
    ASSERT_TRUE(WaitForLogText(run, "Quick: F9 released\n", from, WithinFrames(run, from, 4)))
        << menu.Log().substr(from);
    ClickLoadThrice(menu);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

// Letters typed with Ctrl held reach no field, and open nothing: there is no
// I among them, as Ctrl+I opens the performance window over the menu in
// every screen. Clicks made after, Ctrl still held, don't wait behind it.
TEST(QuickInput, ClicksWithCtrlHeldTakeAtOnceAfterThousandsOfTypedLetters) {
    SlowMenu menu;
    ASSERT_TRUE(menu.Start()) << menu.Log();
    ProgramRun& run = *menu.run;
    const size_t typed = LogSize(run);
    ASSERT_EQ(InWindow(menu.display, run, {"keydown", "ctrl"}), 0);
    ASSERT_EQ(InWindow(menu.display, run,
                       {"type", "--delay", "1", TypedLetters("TheQuack7brownFoxJumps0overTheLazyDog")}),
              0);
    ClickLoadThrice(menu);
    ASSERT_EQ(InWindow(menu.display, run, {"keyup", "ctrl"}), 0);
    const std::string log = menu.Log().substr(typed);
    EXPECT_EQ(log.find("Probe: text input on"), std::string::npos) << log;
    EXPECT_EQ(log.find("Quick: performance window"), std::string::npos) << log;

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

TEST(QuickInput, AClickCountsOnItsButtonWhenThePointerMovesOnAtOnce) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("quickgame", SlowGameModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Quick: slow frames\n", 0)) << log();
    // From the station screen, where the game starts, to the world view.
    const size_t station = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Back")) << log();
    const std::optional<WidgetRect> ten = WaitForWidget(run, "10x##time", station);
    ASSERT_TRUE(ten.has_value()) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    const std::optional<WidgetRect> load = WaitForWidget(run, "Load", menu);
    ASSERT_TRUE(load.has_value()) << log();

    // Four times each, the pointer leaving for an empty corner of the
    // window; Load first, as 10x makes the frames slower still.
    for (int click = 0; click < 4; ++click)
        ASSERT_TRUE(ClickAndMoveOn(display, run, "Load", *load, 930, 580)) << "Load, click " << click;
    for (int click = 0; click < 4; ++click)
        ASSERT_TRUE(ClickAndMoveOn(display, run, "10x##time", *ten, 930, 580)) << "10x, click " << click;

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

// At three frames a second, a b c Backspace typed into a text field four
// hundred times a millisecond apart leaves "ab" four hundred times.
TEST(QuickInput, QuickEditsMakeTheTextTyped) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("quickfield", ThirdOfASecondFieldModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Quick: field ready\n", 0)) << log();

    std::vector<std::string> keys = {"key", "--delay", "1"};
    std::string hex;
    for (int i = 0; i < 400; ++i) {
        keys.insert(keys.end(), {"a", "b", "c", "BackSpace"});
        hex += "6162";
    }
    ASSERT_EQ(InWindow(display, run, keys), 0);
    const size_t from = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"key", "F9"}), 0);
    ASSERT_TRUE(WaitForLogText(run, "Quick: field ", from)) << log().substr(from);
    EXPECT_TRUE(WaitForLogText(run, "Quick: field " + hex + "\n", from, WithinFrames(run, from, 30)))
        << log().substr(from);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
