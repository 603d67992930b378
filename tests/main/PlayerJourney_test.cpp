// A player's journey through the program's real window, driven by clicks
// and key presses: New game at Mars, launch from the station screen, raise
// the landing gear, target the planet below, pick a star on the sector map
// and jump there, save, load the save from the game's menu and resume it.
// A mod in the user folder only reports what happened in the log.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Reports in the log what the player did: views, undocking, in flight the
// landing gear and the navigation and hyperspace targets (checked four times
// a game second), departures, arrivals, loading and resuming.
const char* const JourneyModule = R"(
local Event = require 'Event'
local Game = require 'Game'
local Timer = require 'Timer'

local last = {}
local function report(key, value)
	if last[key] ~= value then
		last[key] = value
		print(string.format("Journey: %s %s", key, value))
	end
end

local function poll()
	local player = Game.player
	if not player then return true end
	if player:GetFlightState() ~= "FLYING" then return end
	local nav = player:GetNavTarget()
	report("gear", player:GetWheelState() > 0 and "down" or "up")
	report("navigation", nav and nav:GetLabel() or "none")
	local map = Game.sectorView
	for key, path in pairs({ selected = map and map:GetSelectedSystemPath(),
			["hyperspace target"] = map and map:GetHyperspaceTargetSystemPath() }) do
		local system = path and path:GetStarSystem()
		report(key, system and system.name or "none")
	end
end

Event.Register("onGameStart", function()
	last = {}
	if Game.paused then print("Journey: loaded in " .. Game.system.name) end
	Timer:CallEvery(0.25, poll)
end)
Event.Register("onViewChanged", function(view)
	print("Journey: view " .. view)
end)
Event.Register("onPlayerUndocked", function(ship, station)
	print("Journey: undocked from " .. station:GetLabel())
end)
Event.Register("onLeaveSystem", function(ship)
	if ship == Game.player then print("Journey: left " .. Game.system.name) end
end)
Event.Register("onEnterSystem", function(ship)
	if ship == Game.player then print("Journey: arrived in " .. Game.system.name) end
end)
Event.Register("onGameResumed", function()
	print("Journey: resumed")
end)
)";

int Type(const OwnDisplay& display, const ProgramRun& run, const std::string& text) {
    return InWindow(display, run, {"type", "--delay", "150", text});
}

bool WaitForFile(const std::filesystem::path& path, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

// Window positions are in the window's pixels at 960x600: the station
// panel sits at the top right; the sector map's panel and the world view's
// time buttons at the top left; the game's menu is centred.
TEST(PlayerJourney, NewGameLaunchTargetJumpSaveAndLoad) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("journey", JourneyModule);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);
    ProgramRun run({"-game", "ScrWidth=960", "ScrHeight=600", FreeHeadtrackingPortSetting()}, env);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Main menu's first frame drawn")) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // New game: docked at Mars, on the station screen.
    ASSERT_TRUE(ClickUntil(display, run, 480, 312, "Journey: view StationView")) << log();
    // Launch, the first button of the station panel at the top right.
    const size_t docked = LogSize(run);
    ASSERT_TRUE(ClickUntil(display, run, 781, 101, "Journey: undocked from Tharsis Spaceport")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view WorldView", docked)) << log();
    // Fly: the landing gear up (N), then the bottom camera (keypad 3) and
    // the object ahead of it (Y): the planet below.
    ASSERT_TRUE(KeyUntil(display, run, "n", "Journey: gear up")) << log();
    ASSERT_EQ(HoldKey(display, run, "KP_3"), 0);
    ASSERT_TRUE(KeyUntil(display, run, "y", "Journey: navigation Mars")) << log();

    // The sector map (F2): find Barnard's Star, make it the hyperspace
    // target and jump; time runs fast in hyperspace by itself.
    ASSERT_TRUE(KeyUntil(display, run, "F2", "Journey: view SectorView")) << log();
    // The search field takes keys from the frame after the click on it: typed
    // earlier, they would also move the map.
    ASSERT_EQ(Click(display, run, 121, 51), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(Type(display, run, "Barnard"), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(ClickUntil(display, run, 60, 75, "Journey: selected Barnard's Star")) << log();
    ASSERT_TRUE(ClickUntil(display, run, 99, 165, "Journey: hyperspace target Barnard's Star")) << log();
    // Jump: one click, a second only when the first started no countdown
    // (another in hyperspace would be refused).
    const size_t beforeJump = LogSize(run);
    ASSERT_EQ(Click(display, run, 38, 233), 0);
    if (!WaitForLogText(run, "Journey: left Sol", beforeJump, 60)) {
        ASSERT_TRUE(ClickUntil(display, run, 38, 233, "Journey: left Sol")) << log();
    }
    ASSERT_TRUE(WaitForLogText(run, "Journey: arrived in Barnard's Star", beforeJump, 120)) << log();

    // Save from the game's menu (Escape), then load that save from it.
    ASSERT_TRUE(KeyUntil(display, run, "F2", "Journey: view WorldView")) << log();
    // A missed key or click is tried again: Escape then closes a menu left
    // open, and the next round opens it again (Load, too, shows and hides
    // the list of saves).
    const std::filesystem::path save = home.Path() / "Corvane/savefiles/quicksave";
    for (int attempt = 0; attempt < 4 && !std::filesystem::exists(save); ++attempt) {
        ASSERT_EQ(HoldKey(display, run, "Escape"), 0);
        ASSERT_EQ(Click(display, run, 617, 191), 0);
        WaitForFile(save, 20);
    }
    ASSERT_TRUE(std::filesystem::exists(save)) << log();
    const size_t saved = LogSize(run);
    for (int attempt = 0; attempt < 4 && !WaitForLogText(run, "Journey: loaded in Barnard's Star", saved, 1);
         ++attempt) {
        ASSERT_EQ(Click(display, run, 347, 219), 0);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_EQ(Click(display, run, 347, 330), 0);
        WaitForLogText(run, "Journey: loaded in Barnard's Star", saved, 30);
    }
    ASSERT_TRUE(WaitForLogText(run, "Journey: loaded in Barnard's Star", saved, 1)) << log();
    // The loaded game starts paused: the 1x button resumes it.
    ASSERT_TRUE(ClickUntil(display, run, 60, 159, "Journey: resumed")) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_LT(log().find("SaveGameManager::LoadGame('quicksave')"), log().find("Journey: loaded in"));
    EXPECT_EQ(run.Stderr(), "");
}
