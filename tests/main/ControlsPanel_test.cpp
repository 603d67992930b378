// The controls panel over the main menu in the program's real window: its
// Close button stays inside the window, and the menu's New game stays clear
// of the panel, so a click on it starts a game at Mars, which a quit ends in
// order; while it captures a key its rows keep their lines, named in words,
// with every key of a binding.

#include "CutItemProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Reports the game's start and ends the program.
const char* const StartModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
Event.Register('onGameStart', function()
	print('Game started from the menu')
	Engine.Quit()
end)
)";

// Reports where the panel draws the names of its rows, as the line "Rows
// before capture: ..." while it does not capture, and "Rows during capture:
// ..." once it has captured for three frames, each when the rows move; the
// keys shown for stopping the rotation and for the landing gear's axis; the
// capture's prompt with its rectangle and the panel's; and the first row's
// Set button (every row has one of that label) in the probe's form, so the
// test can click it.
const char* const CaptureModule = R"(
local ui = require 'CvGui'
local controls = require 'cvgui.views.controls'

local pushID, popID, textWrapped, button, begin = ui.PushID, ui.PopID, ui.TextWrapped, ui.Button, ui.Begin
local row, drawn, window = nil, 0, nil
-- This frame: the names' heights by row id, the texts by row id and place
-- in the row, and whether the panel captured all through it.
local frame, capturing, rows, texts = nil, false, {}, {}
local capturedFrames = 0
local lines, panel = {}, nil
local setRect, setFrames = nil, 0

local function printChanged(kind, line)
	if lines[kind] == line then return end
	lines[kind] = line
	print(line)
end

local function report()
	capturedFrames = capturing and capturedFrames + 1 or 0
	local ids = {}
	for id in pairs(rows) do ids[#ids + 1] = id end
	table.sort(ids)
	local places = {}
	for _, id in ipairs(ids) do places[#places + 1] = id .. " " .. rows[id] end
	if #places > 0 and (capturedFrames == 0 or capturedFrames >= 3) then
		local when = capturedFrames == 0 and "before" or "during"
		printChanged(when, string.format("Rows %s capture: %s", when, table.concat(places, ", ")))
	end
	local k, g = texts.BindKillRot2, texts.BindControlLandingGear2
	if k and g then
		printChanged("keys", string.format("Keys: stop rotation %s; landing gear's axis %s", k, g))
	end
end

local function enterFrame()
	local now = ui.GetTime()
	if now == frame then return end
	if frame then report() end
	frame, capturing, rows, texts = now, controls.IsCapturing(), {}, {}
end

ui.Begin = function(name, ...)
	enterFrame()
	window = name
	local shown = begin(name, ...)
	if name == "Controls" then
		local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
		panel = string.format("%d %d %d %d", math.floor(pos.x), math.floor(pos.y),
			math.floor(pos.x + size.x), math.floor(pos.y + size.y))
	end
	return shown
end
ui.PushID = function(id, ...)
	enterFrame()
	row, drawn = id, 0
	return pushID(id, ...)
end
ui.PopID = function(...)
	row = nil
	return popID(...)
end
ui.TextWrapped = function(t, ...)
	local result = textWrapped(t, ...)
	enterFrame()
	capturing = capturing and controls.IsCapturing()
	local min, max = ui.GetItemRect()
	if row then
		drawn = drawn + 1
		texts[row .. drawn] = t
		if drawn == 1 then rows[row] = math.floor(min.y) end
	elseif window == "##capturePrompt" and capturedFrames >= 3 then
		printChanged("prompt", string.format("Prompt: %s at %d %d %d %d in the panel at %s", t, math.floor(min.x),
			math.floor(min.y), math.floor(max.x), math.floor(max.y), panel))
	end
	return result
end
ui.Button = function(label, ...)
	local pressed = button(label, ...)
	if label == "Set" and row == "BindAxisThrustForward" then
		local min, max = ui.GetItemRect()
		local rect = string.format("%d %d %d %d", math.floor(min.x), math.floor(min.y), math.floor(max.x),
			math.floor(max.y))
		setFrames = rect == setRect and setFrames + 1 or 0
		setRect = rect
		if setFrames == 2 then print("Probe: widget Set thrust at " .. rect) end
	end
	return pressed
end
)";

// The text of the log's last line that begins with the marker, after it.
std::string LastLine(const std::string& log, const std::string& marker) {
    const size_t at = log.rfind(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return log.substr(start, log.find('\n', start) - start);
}

bool Overlap(const WidgetRect& a, const WidgetRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

TEST(ControlsPanel, LeavesNewGameClearAndCloseInView) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("controlspanel", StartModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    const std::optional<WidgetRect> newGame = WaitForWidget(run, "New game");
    ASSERT_TRUE(newGame) << log();
    const size_t opened = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Controls")) << log();
    const std::optional<WidgetRect> close = WaitForWidget(run, "Close", opened);
    ASSERT_TRUE(close) << log();
    // The window is 960 x 600 (WindowedGameArgs).
    EXPECT_GE(close->x0, 0);
    EXPECT_GE(close->y0, 0);
    EXPECT_LE(close->x1, 960);
    EXPECT_LE(close->y1, 600);
    EXPECT_FALSE(Overlap(*close, *newGame));
    // With the panel open, New game takes the click and starts the game
    // docked at Mars; the module's quit ends it in order.
    // The probe reported New game before the panel opened; it has not moved.
    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Game started from the menu", opened)) << log();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    const std::string text = log();
    EXPECT_NE(text.find("Game started in Sol"), std::string::npos) << text;
    const size_t started = text.find("GameLoop::Start()");
    ASSERT_NE(started, std::string::npos) << text;
    EXPECT_NE(text.find("GameLoop::End()", started), std::string::npos) << text;
}

// In the main menu's narrow panel the rows keep their places when a capture
// starts; neither a row nor the prompt is cut off, and the prompt lies in the
// panel. A binding without a key says that it is not set.
TEST(ControlsPanel, RowsStayInPlaceAndWholeWhileAKeyIsCaptured) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("controlscapture", std::string(CaptureModule) + CutItemProbe);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Controls")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Ship controls##ShipControls")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Set thrust")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Rows during capture: ", 0)) << log();
    std::string all = log();
    const std::string before =
        LastLine(all.substr(0, all.find("Rows during capture: ")), "Rows before capture: ");
    EXPECT_NE(before.find("BindAxisThrustForward "), std::string::npos) << all;
    EXPECT_EQ(LastLine(all, "Rows during capture: "), before);
    EXPECT_EQ(LastLine(all, "Keys: "), "stop rotation P, X; landing gear's axis not set (optional)");

    ASSERT_TRUE(WaitForLogText(run, "Prompt: ", 0)) << log();
    all = log();
    EXPECT_EQ(LastLine(all, "Rows during capture: "), before);
    EXPECT_EQ(all.find("Cut: "), std::string::npos) << all;
    const std::string prompt = LastLine(all, "Prompt: ");
    const size_t inPanel = prompt.find(" in the panel at ");
    const size_t at = prompt.rfind(" at ", inPanel);
    ASSERT_NE(inPanel, std::string::npos) << prompt;
    EXPECT_EQ(
        prompt.substr(0, at),
        "Thrust forward / back: push a joystick axis part-way, or press the positive key. Escape cancels.");
    WidgetRect item, panel;
    ASSERT_EQ(std::sscanf(prompt.c_str() + at, " at %d %d %d %d in the panel at %d %d %d %d", &item.x0,
                          &item.y0, &item.x1, &item.y1, &panel.x0, &panel.y0, &panel.x1, &panel.y1),
              8)
        << prompt;
    EXPECT_GE(item.x0, panel.x0);
    EXPECT_GE(item.y0, panel.y0);
    EXPECT_LE(item.x1, panel.x1);
    EXPECT_LE(item.y1, panel.y1);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

} // namespace
