// A new game's own guns, through the program's real window with no script
// of the test's arming anything: the controls panel lists the keys that fire
// and switch the guns, New game at Mars, Launch, and Space fires the pulse
// laser, heard and seen; a new game in orbit round Phobos switches to the
// mining laser with B, and its shots knock a container off the rock, which
// the HUD announces. The test's mod only reports what happened.

#include "DiskAudio.h"
#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

namespace {

// Reports the player's departure and, each frame of the world view, the
// player's bolts in flight while their count changes: how many, and how
// many of them are on the screen.
const char* const ShotReport = R"(
local Space = require 'Space'
do
	local Engine = require 'Engine'
	local Event = require 'Event'
	local Game = require 'Game'
	local handlers = Engine.cvgui.handlers
	local reported = nil
	Event.Register('onPlayerUndocked', function() print('Guns: undocked') end)
	Event.Register('onGameStart', function()
		local world = handlers.WorldView
		handlers.WorldView = function(dt)
			world(dt)
			local bolts, shown = 0, 0
			for _, bolt in ipairs(Space.GetBodies('Projectile')) do
				bolts = bolts + 1
				if Engine.GetBodyProjectedScreenPosition(bolt) then shown = shown + 1 end
			end
			local line = string.format('Guns: %d bolts, %d on screen', bolts, shown)
			if line ~= reported then
				reported = line
				print(line)
			end
		end
	end)
end
)";

// The last count of the player's bolts the report gave past `from`: in
// flight, and on the screen.
struct Bolts {
    int flying = 0, shown = 0;
};
Bolts LastBolts(const ProgramRun& run, size_t from) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Guns: ");
    Bolts bolts;
    if (at == std::string::npos || at < from ||
        std::sscanf(log.c_str() + at, "Guns: %d bolts, %d on screen", &bolts.flying, &bolts.shown) != 2)
        return {};
    return bolts;
}

// A gun fires within a few game seconds of its key, and is heard within as
// many seconds of recorded sound.
constexpr double kFiredSeconds = 10;

TEST(StartingGuns, ANewGameListsItsGunKeysAndFiresItsLaserHeardAndSeen) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("guns", std::string(HudTextProbeModule) + ShotReport);
    ASSERT_FALSE(home.Path().empty());
    const DiskAudio audio(home.Path() / "audio.raw");
    ProgramRun run = RecordedGame(display, home, audio);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // The controls panel of the main menu shows the ship's weapon keys by
    // name with their keys.
    ASSERT_TRUE(ClickWidget(display, run, "Controls")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Ship controls##ShipControls")) << log();
    for (const char* shown :
         {"HUD text: Fire lasers\n", "HUD text: Space\n", "HUD text: Switch weapons\n", "HUD text: B\n"})
        EXPECT_TRUE(WaitForLogText(run, shown, 0)) << shown << log();
    ASSERT_TRUE(ClickWidget(display, run, "Close")) << log();

    // New game, docked at Tharsis.
    const size_t menu = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Game started in Sol", menu)) << log();
    const size_t started = LogSize(run);

    // Launch, and once clear of the pad the engines' and the ambience's
    // sound is what the game sounds like without guns.
    ASSERT_TRUE(ClickWidget(display, run, "Launch", started)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Guns: undocked", started)) << log();
    const int quiet = audio.RecentPeak();

    // Space held: bolts fly ahead of the ship, on the screen, and are heard.
    const size_t flying = LogSize(run);
    const size_t heardFrom = audio.Size();
    ASSERT_EQ(InWindow(display, run, {"keydown", "space"}), 0);
    const bool seen = WaitUntil(
        run, "bolts on the screen", [&] { return LastBolts(run, flying).shown > 0; },
        {.gameSeconds = kFiredSeconds}, flying);
    const bool heard = WaitUntil(
        run, "the laser's sound", [&] { return audio.PeakFrom(heardFrom) > std::max(2 * quiet, 2000); },
        HeardWithin(audio, audio.Size(), kFiredSeconds));
    ASSERT_EQ(InWindow(display, run, {"keyup", "space"}), 0);
    EXPECT_TRUE(seen) << log();
    EXPECT_TRUE(heard) << "the laser was not heard over a peak of " << quiet;

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

// Starts in orbit round Phobos as the menu's New game would start at Mars,
// and holds the nose towards the rock's centre (the heading lock the HUD's
// menu offers).
std::string PhobosStart() {
    return StartInOrbitModule("Phobos") + R"(
Event.Register('onGameStart', function()
	Game.player:SetFlightControlState('CONTROL_FIXHEADING_RADIALLY_INWARD')
	print('Guns: heading for the rock')
end)
)";
}

TEST(StartingGuns, ANewGameSwitchesToItsMiningLaserAndMinesPhobos) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("miner", std::string(HudTextProbeModule) + ShotReport + PhobosStart());
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "Guns: heading for the rock", 0)) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // B brings the mining laser to the front; Space fires it into the rock
    // below until the HUD announces the container it knocked off, within
    // the 20 s a bolt flies.
    ASSERT_TRUE(PressKey(display, run, "b")) << log();
    const size_t pressed = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"keydown", "space"}), 0);
    const bool fired = WaitUntil(
        run, "bolts in flight", [&] { return LastBolts(run, pressed).flying > 0; },
        {.gameSeconds = kFiredSeconds}, pressed);
    const size_t firing = LogSize(run);
    const bool mined = fired && WaitForLogText(run, "HUD text: Metal ore container released from Phobos",
                                               firing, Due{.gameSeconds = 40});
    ASSERT_EQ(InWindow(display, run, {"keyup", "space"}), 0);
    EXPECT_TRUE(fired) << log();
    EXPECT_TRUE(mined) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
