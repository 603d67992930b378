// A quick tap of a key in the running program at a few frames a second: the
// key goes down and up between two frames, and the interface still takes it.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// Docked at Mars; from a game second on, every frame of the game's
// interface takes half a second of the clock, as on a slow machine.
const std::string SlowFramesModule = StartDockedAtMarsModule() + R"(
local Timer = require 'Timer'
local handlers = Engine.cvgui.handlers
Event.Register('onGameStart', function()
	Timer:CallAt(Game.time + 1, function()
		local draw = handlers.game
		handlers.game = function(...)
			local done = Engine.ticks + 500
			while Engine.ticks < done do end
			return draw(...)
		end
		print('Tap: slow frames')
	end)
end)
)";

TEST(KeyTap, EscapeTappedBetweenTwoFramesOpensTheGameMenu) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("keytap", SlowFramesModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "Tap: slow frames\n", 0)) << run.Report();
    // One command presses and lets go at once: both within one frame.
    const size_t from = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"key", "Escape"}), 0);
    EXPECT_TRUE(WaitForLogText(run, "Probe: widget Resume at", from, Due{0, 20}));

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
