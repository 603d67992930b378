// The controls panel over the main menu in the program's real window: its
// Close button stays inside the window, and the menu's New game stays clear
// of the panel, so a click on it starts a game; while it captures a key its
// rows keep their lines, named in words, with every key of a binding.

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

// Reports, while the panel captures, where the names of two rows of the
// ship's thrust are drawn, and the keys shown for stopping the rotation; and
// reports the first row's Set button (every row has one of that label) in
// the probe's form, so the test can click it.
const char* const CaptureModule = R"(
local ui = require 'CvGui'
local controls = require 'cvgui.views.controls'

local pushID, popID, text, button = ui.PushID, ui.PopID, ui.Text, ui.Button
local row, drawn = nil, 0
-- The texts of the rows drawn this frame, by row id and place in the row,
-- and whether the panel captured all through the frame.
local frame, capturing, texts = nil, false, {}
local lastRows, setRect, setFrames = nil, nil, 0

local function report()
	local f, u, k = texts.BindAxisThrustForward1, texts.BindAxisThrustUp1, texts.BindKillRot2
	if not (capturing and f and u and k) then return end
	local rows = string.format("Rows: %s at %d; %s at %d; stop rotation keys %s", f.text, f.y, u.text, u.y, k.text)
	if rows ~= lastRows then
		lastRows = rows
		print(rows)
	end
end

local function enterFrame()
	local now = ui.GetTime()
	if now == frame then return end
	report()
	frame, capturing, texts = now, controls.IsCapturing(), {}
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
ui.Text = function(t, ...)
	local result = text(t, ...)
	enterFrame()
	capturing = capturing and controls.IsCapturing()
	if row then
		drawn = drawn + 1
		local min = ui.GetItemRect()
		texts[row .. drawn] = { text = t, y = math.floor(min.y) }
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
    // With the panel open, New game takes the click.
    // The probe reported New game before the panel opened; it has not moved.
    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Game started from the menu", opened)) << log();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

TEST(ControlsPanel, RowsKeepTheirLinesWhileAKeyIsCaptured) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("controlscapture", CaptureModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Controls")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Ship controls##ShipControls")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Set thrust")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Rows: ", 0)) << log();
    const std::string rows = log().substr(log().find("Rows: "));
    int forwardY = 0, upY = 0;
    char keys[64] = {};
    ASSERT_EQ(
        std::sscanf(rows.c_str(),
                    "Rows: Thrust forward / back at %d; Thrust up / down at %d; stop rotation keys %63[^\n]",
                    &forwardY, &upY, keys),
        3)
        << rows;
    EXPECT_GT(upY, forwardY) << rows;
    EXPECT_STREQ(keys, "P, X");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

} // namespace
