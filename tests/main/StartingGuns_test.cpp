// A new game's own guns, through the program's real window with no script
// of the test's arming anything: the controls panel lists the keys that fire
// and switch the guns, New game at Mars, Launch, and Space fires the pulse
// laser, heard and seen; a new game in orbit round Phobos switches to the
// mining laser with B, which the HUD names, and its shots knock a container
// off the rock, which the HUD announces; there, too, the hull's figure and
// the hit notice agree on what a loss took. The test's mod only reports
// what happened.

#include "DiskAudio.h"
#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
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
    Bolts bolts;
    // The report's last count, past the HUD's "Guns: " lines after it.
    for (size_t at = log.rfind("Guns: "); at != std::string::npos && at >= from;
         at = at == 0 ? std::string::npos : log.rfind("Guns: ", at - 1))
        if (std::sscanf(log.c_str() + at, "Guns: %d bolts, %d on screen", &bolts.flying, &bolts.shown) == 2)
            return bolts;
    return {};
}

// A gun fires within a few game seconds of its key, and is heard within as
// many seconds of recorded sound.
constexpr double kFiredSeconds = 10;
// The shot of a key held down is due once those game seconds and a few of
// the program's frames have passed: the key is taken at a frame, and on a
// loaded machine one frame can span seconds of game time.
const Due kFired{.gameSeconds = kFiredSeconds, .frames = 60};

TEST(StartingGuns, ANewGameListsItsGunKeysAndFiresItsLaserHeardAndSeen) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("guns", std::string(HudTextProbeModule) + ShotReport, ModuleSource::Game);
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
    EXPECT_TRUE(WaitForLogText(run, "HUD text: Guns: Pulse laser, heat 0%", started, Due{.frames = 60}))
        << log();

    // Space held: bolts fly ahead of the ship, on the screen, and are heard.
    const size_t flying = LogSize(run);
    const size_t heardFrom = audio.Size();
    ASSERT_EQ(InWindow(display, run, {"keydown", "space"}), 0);
    const bool seen = WaitUntil(
        run, "bolts on the screen", [&] { return LastBolts(run, flying).shown > 0; }, kFired, flying);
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

// The hull the game starts with: short of 100 %, which the HUD's figure
// still shows, so that a loss rounded by itself tells a different figure
// from the figure's fall.
constexpr const char* kStartHull = "99.6";

// Hull left after losses from kStartHull near the halves of whole percents,
// and what the HUD's figure and the hit notice's loss read then (by hand:
// the nearest whole percent, and the figure's fall from 100; the loss
// rounded by itself would read "<1", "1" and "10" in the second, third and
// last cases).
struct HullCase {
    const char *hull, *figure, *notice;
};
constexpr HullCase kHullCases[] = {
    {"99.55", "100", "<1"}, {"99.45", "99", "1"}, {"98.4", "98", "2"},
    {"90.55", "91", "9"},   {"89.6", "90", "10"}, {"89.45", "89", "11"},
};

// Starts the game at kStartHull; from the world view's tenth frame, sets
// the player's hull to each case's figure in turn, with a frame at
// kStartHull between them; what the HUD shows after each is reported anew,
// after a line "Hull case <n>". Whether the losses join one hit notice or
// each starts its own (a notice ends after seconds of the program's clock),
// the notice tells a loss from kStartHull.
std::string HullCasesModule() {
    std::string hulls;
    for (const HullCase& c : kHullCases)
        hulls += std::string(c.hull) + ", ";
    return "do\n\tlocal startHull, hullCases = " + std::string(kStartHull) + ", { " + hulls + R"(}
	local Engine = require 'Engine'
	local Event = require 'Event'
	local Game = require 'Game'
	local handlers = Engine.cvgui.handlers
	Event.Register('onGameStart', function()
		Game.player:SetHullPercent(startHull)
		local world = handlers.WorldView
		local frames, case, lost = 0, 0, false
		handlers.WorldView = function(dt)
			world(dt)
			frames = frames + 1
			if frames < 10 or case > #hullCases then return end
			if lost then
				Game.player:SetHullPercent(startHull)
				lost = false
				return
			end
			case = case + 1
			if hullCases[case] then
				hudProbe.Forget()
				print(string.format('Hull case %d', case))
				Game.player:SetHullPercent(hullCases[case])
				lost = true
			else
				print('Hull cases done')
			end
		end
	end)
end
)";
}

// What the HUD showed for the hull and in the hit notice after case n's
// loss: the figures after "Hull: " and "Hull damage " up to their "%".
struct HullShown {
    std::string figure, notice;
};
HullShown ShownForHullCase(const std::string& log, int n) {
    const size_t from = log.find("Hull case " + std::to_string(n) + "\n");
    if (from == std::string::npos)
        return {};
    const std::string part = log.substr(from, log.find("Hull case", from + 1) - from);
    const auto after = [&part](const std::string& marker) {
        const size_t at = part.find(marker);
        return at == std::string::npos
                   ? std::string()
                   : part.substr(at + marker.size(), part.find('%', at) - at - marker.size());
    };
    return {after("HUD text: Hull: "), after("HUD text: Hull damage ")};
}

TEST(StartingGuns, ANewGameSwitchesToItsMiningLaserAndMinesPhobos) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home(
        "miner", std::string(HudTextProbeModule) + ShotReport + HullCasesModule() + PhobosStart(),
        ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "Guns: heading for the rock", 0)) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // The HUD's hull figure and the hit notice's loss round alike: the
    // notice says what the figure went down by, "<1" while it still reads
    // 100.
    ASSERT_TRUE(WaitForLogText(run, "Hull cases done", 0, Due{.frames = 60})) << log();
    const std::string shown = log();
    for (int n = 1; n <= int(std::size(kHullCases)); ++n) {
        const HullShown hull = ShownForHullCase(shown, n);
        EXPECT_EQ(hull.figure, kHullCases[n - 1].figure) << "hull " << kHullCases[n - 1].hull;
        EXPECT_EQ(hull.notice, kHullCases[n - 1].notice) << "hull " << kHullCases[n - 1].hull;
    }
    ASSERT_FALSE(HasFailure()) << "the hull's figures";

    // The HUD names the gun at the front, the pulse laser, then what B
    // brought there; Space fires the mining laser into the rock below
    // until the HUD announces the container it knocked off. A bolt flies
    // for 20 s, and the first to strike the rock knocks one off.
    ASSERT_TRUE(WaitForLogText(run, "HUD text: Guns: Pulse laser, heat 0%", 0, Due{.frames = 60})) << log();
    const size_t before = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "b")) << log();
    ASSERT_TRUE(WaitForLogText(run, "HUD text: Guns: Mining laser, heat 0%", before, Due{.frames = 60}))
        << log();
    const size_t pressed = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"keydown", "space"}), 0);
    ASSERT_TRUE(WaitUntil(
        run, "bolts in flight", [&] { return LastBolts(run, pressed).flying > 0; }, kFired, pressed))
        << log();
    const size_t firing = LogSize(run);
    ASSERT_TRUE(WaitForLogText(run, "HUD text: Metal ore container released from Phobos", firing,
                               Due{.gameSeconds = 30}))
        << log();
    ASSERT_EQ(InWindow(display, run, {"keyup", "space"}), 0);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
