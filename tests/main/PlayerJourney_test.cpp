// A player's journey through the program's real window, driven by clicks
// and key presses: New game at Mars, launch from the station screen, raise
// the landing gear, target the planet below, pick a star on the sector map
// and jump there, save, load the save from the game's menu and resume it.
// A mod in the user folder only reports what happened in the log.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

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

} // namespace

TEST(PlayerJourney, NewGameLaunchTargetJumpSaveAndLoad) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("journey", JourneyModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // New game: docked at Mars, on the station screen; Launch.
    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view StationView", 0)) << log();
    const size_t docked = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Launch")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: undocked from Tharsis Spaceport", docked)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view WorldView", docked)) << log();
    // Fly: the landing gear up (N), then the bottom camera (keypad 3) and
    // the object ahead of it (Y): the planet below.
    ASSERT_TRUE(PressKey(display, run, "n")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: gear up", docked)) << log();
    ASSERT_TRUE(PressKey(display, run, "KP_3")) << log();
    ASSERT_TRUE(PressKey(display, run, "y")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: navigation Mars", docked)) << log();

    // The sector map (F2): find Barnard's Star, make it the hyperspace
    // target and jump; time runs fast in hyperspace by itself. The search
    // field is typed into once it has the keyboard: earlier, the keys would
    // also move the map.
    const size_t map = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F2")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view SectorView", map)) << log();
    ASSERT_TRUE(ClickWidget(display, run, "##search", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Probe: text input on", map)) << log();
    ASSERT_TRUE(TypeText(display, run, "Barnard")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Barnard's Star##found1", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: selected Barnard's Star", map)) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Set as hyperspace target", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: hyperspace target Barnard's Star", map)) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Jump", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: left Sol", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: arrived in Barnard's Star", map)) << log();

    // Save from the game's menu (Escape), then load that save from it.
    const size_t arrived = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F2")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view WorldView", arrived)) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Save", menu)) << log();
    ASSERT_TRUE(WaitForUserFile(run, "savefiles/quicksave")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Load", menu)) << log();
    ASSERT_TRUE(ClickWidget(display, run, "quicksave##load", menu)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: loaded in Barnard's Star", menu)) << log();
    // The loaded game starts paused: the 1x button resumes it.
    const size_t loaded = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "1x##time", menu)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: resumed", loaded)) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_LT(log().find("SaveGameManager::LoadGame('quicksave')"), log().find("Journey: loaded in"));
    EXPECT_EQ(run.Stderr(), "");
}
