// The controls panel over the main menu in the program's real window: its
// Close button stays inside the window, and the menu's New game stays clear
// of the panel, so a click on it starts a game.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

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

} // namespace
