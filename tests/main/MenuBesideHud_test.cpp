// The game's menus over the world view in a small window, at a few frames a
// second: the game menu and its controls panel leave the HUD's time buttons
// to be clicked.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// In orbit round Phobos; from a game second on, every frame of the game's
// interface takes a quarter of a second of the clock, as on a slow machine,
// and each time acceleration the player asks for is reported ("Time
// requested: <rate>").
const std::string SlowMenusModule = StartInOrbitModule("Phobos") + R"(
local Timer = require 'Timer'
local handlers = Engine.cvgui.handlers
Event.Register('onGameStart', function()
	Game.player:SetInvulnerable(true)
	local requested
	Timer:CallAt(Game.time + 1, function()
		local draw = handlers.game
		handlers.game = function(...)
			local done = Engine.ticks + 250
			while Engine.ticks < done do end
			draw(...)
			if Game.GetRequestedTimeAcceleration() ~= requested then
				requested = Game.GetRequestedTimeAcceleration()
				print('Time requested: ' .. requested)
			end
		end
		print('Menus: slow frames')
	end)
end)
)";

// The command line of a game in a window of 960x540.
std::vector<std::string> SmallWindowArgs() {
    std::vector<std::string> args = WindowedGameArgs();
    for (std::string& arg : args)
        if (arg.rfind("ScrHeight=", 0) == 0)
            arg = "ScrHeight=540";
    return args;
}

// The game menu open, then its controls panel: a click on a time button
// each time asks for that rate.
TEST(MenuBesideHud, TimeButtonsTakeClicksWithTheGameMenuOrControlsOpenAt960x540) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("menubesidehud", SlowMenusModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(SmallWindowArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Menus: slow frames\n", 0)) << run.Report();

    const size_t opened = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << run.Report();
    ASSERT_TRUE(WaitForLogText(run, "Probe: widget Resume at", opened, Due{.frames = 20})) << run.Report();
    size_t from = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "10000x##time")) << run.Report();
    EXPECT_TRUE(WaitForLogText(run, "Time requested: 10000x\n", from, Due{.frames = 20})) << log();

    from = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Controls", opened)) << run.Report();
    ASSERT_TRUE(WaitForLogText(run, "Probe: widget Close at", from, Due{.frames = 20})) << run.Report();
    from = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "1000x##time")) << run.Report();
    EXPECT_TRUE(WaitForLogText(run, "Time requested: 1000x\n", from, Due{.frames = 20})) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
