// A player's journey through the program's real window, driven by clicks
// and key presses: New game at Mars, launch from the station screen, look
// down, click the spaceport's marker to target it, press the HUD's
// "Autopilot: dock" and wait until the ship is back in its bay on the
// planet; launch again, raise the landing gear, target the planet below,
// pick a star on the sector map and jump there, save, load the save from the
// game's menu and resume it. A mod in the user folder reports what happened
// in the log and, once the player first looks down, climbs the ship until
// the spaceport's marker is drawn clear of the HUD and holds it there.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Reports views, undocking and docking, the navigation target and the
// autopilot's command. The bottom camera's key starts a climb on cruise
// control (straight up, the ship's up at launch); once the spaceport's ring
// leads its group clear of the HUD, the cruise speed goes to nought and,
// with the ship still, the ring's window pixels are reported until something
// is targeted, which ends the hold. Where the ship comes to a stop with the
// spaceport in a planet's group (the planets stand where the clock's hour
// puts them), it climbs on until the ring leads its own group again.
const char* const DockReportModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'
local Timer = require 'Timer'
local ui = require 'CvGui'

local gui = Engine.cvgui
local climbSpeed = 60

local last = {}
local function report(key, value)
	if last[key] ~= value then
		last[key] = value
		print(string.format("Dock: %s %s", key, value))
	end
end

local function spaceportRing()
	local ok, groups = pcall(ui.GetProjectedBodiesGrouped, 24, 1e6)
	if not ok then return nil end
	for _, group in ipairs(groups) do
		if group.mainBody:GetLabel() == "Tharsis Spaceport" then return group.screenCoordinates end
	end
	return nil
end

-- Clear of the window's edges, of the HUD's text and time buttons at the top
-- left, of the docking panel at the top right and of the radar at the bottom
-- (its top 190 px above the screen's foot): a ring the radar would hide
-- shows beside it, away from where the body projects.
local function clearOfTheHud(at)
	local width, height = gui.screen_width, gui.screen_height
	return at.x > width * 0.3 and at.x < width * 0.8 and at.y > height * 0.25 and at.y < height - 190 - 40
end

local climb = nil -- "wanted", "climbing", "stopping", "holding", "done"
local ringless = 0 -- polls while holding or climbing without the spaceport's ring

-- Each ring on screen: its main body's label, where it is and how many
-- bodies it groups.
local function onScreen()
	local ok, groups = pcall(ui.GetProjectedBodiesGrouped, 24, 1e6)
	if not ok then return "none" end
	local rings = {}
	for _, group in ipairs(groups) do
		table.insert(rings, string.format("%s at %d %d with %d bodies", group.mainBody:GetLabel(),
			math.floor(group.screenCoordinates.x + 0.5), math.floor(group.screenCoordinates.y + 0.5),
			#group.bodies))
	end
	return table.concat(rings, ", ")
end
local function fly(player, ring)
	if climb == "wanted" then
		player:SetFlightControlState("CONTROL_FIXSPEED")
		player:SetCruiseDirection("CRUISE_UP")
		player:ChangeCruiseSpeed(climbSpeed)
		climb = "climbing"
	elseif climb == "climbing" and ring and clearOfTheHud(ring) then
		player:ChangeCruiseSpeed(-(player:GetCruiseSpeed() or 0))
		climb = "stopping"
	elseif climb == "stopping" and player:GetVelocity():length() < 0.5 then
		-- Still, but with the spaceport in another body's group: on up.
		climb = ring and "holding" or "wanted"
		if ring then print("Dock: holding") end
	elseif climb == "holding" and not ring and not player:GetNavTarget() then
		climb = "wanted"
	end
end

local function poll()
	local player = Game.player
	if not player or player:GetFlightState() ~= "FLYING" then return end
	local nav = player:GetNavTarget()
	report("navigation", nav and nav:GetLabel() or "none")
	report("command", tostring(player:GetCurrentAICommand()))
	local ring = Game.CurrentView() == "WorldView" and spaceportRing()
	fly(player, ring)
	if climb == "holding" and nav then
		climb = "done"
	elseif climb == "holding" and ring then
		report("ring at", string.format("%d %d", math.floor(ring.x + 0.5), math.floor(ring.y + 0.5)))
	elseif climb ~= "done" and climb and not ring then
		ringless = ringless + 1
		if ringless == 120 then
			print("Test failure: 30 s of the climb with no ring of its own for the spaceport; on screen: " ..
				onScreen())
		end
	end
end

Event.Register("onGameStart", function()
	Input.GetActionBinding("BindBottomCamera"):OnPressed(function()
		if not climb then climb = "wanted" end
	end)
	Timer:CallEvery(0.25, poll)
end)
Event.Register("onViewChanged", function(view)
	print("Dock: view " .. view)
end)
Event.Register("onPlayerUndocked", function(ship, station)
	print("Dock: undocked from " .. station:GetLabel())
end)
Event.Register("onShipDocked", function(ship, station)
	if ship == Game.player then print("Dock: docked at " .. station:GetLabel()) end
end)
)";

// The ring's last reported position past `from`.
bool ReportedRing(const ProgramRun& run, size_t from, int& x, int& y) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Dock: ring at ");
    return at != std::string::npos && at >= from &&
           std::sscanf(log.c_str() + at, "Dock: ring at %d %d", &x, &y) == 2;
}

// Reports in the log what the player did: views, undocking, in flight the
// landing gear and the navigation and hyperspace targets (checked four times
// a game second), departures, arrivals, loading and resuming. Game time runs
// at 1x in flight here: two checks in a row that lie far apart mean the game
// stepped the system at another rate, as after an arrival from hyperspace.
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

local lastFlying = nil -- the game time of the last check in flight

local function poll()
	local player = Game.player
	if not player then return true end
	if player:GetFlightState() ~= "FLYING" then
		lastFlying = nil
		return
	end
	if lastFlying and Game.time - lastFlying > 60 then
		print(string.format("Test failure: %.0f game seconds between two checks in flight at 1x in %s",
			Game.time - lastFlying, Game.system.name))
	end
	lastFlying = Game.time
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
	last, lastFlying = {}, nil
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

// The two reports side by side, each in a block of its own.
std::string JourneyModules() {
    return std::string("do\n") + DockReportModule + "end\ndo\n" + JourneyModule + "end\n";
}

} // namespace

TEST(PlayerJourney, NewGameLaunchDockByAutopilotTargetJumpSaveAndLoad) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("journey", JourneyModules());
    ASSERT_FALSE(home.Path().empty());
    // The journey is drawn as a player's game draws it, multisampled.
    ProgramRun run(Multisampled(WindowedGameArgs()), WindowedEnv(display, home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // New game: docked at Mars, on the station screen; Launch.
    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view StationView", 0)) << log();
    const size_t docked = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Launch")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: undocked from Tharsis Spaceport", docked)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view WorldView", docked)) << log();

    // Look down (keypad 3): the mod climbs until the spaceport, off to one
    // side of the pad, is seen clear of the HUD, and holds there.
    const size_t flying = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "KP_3")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: holding", flying)) << log();
    int x = 0, y = 0;
    ASSERT_TRUE(WaitForLogText(run, "Dock: ring at ", flying) && ReportedRing(run, flying, x, y)) << log();
    // A click on the ring targets the spaceport and brings the docking panel.
    const size_t targeting = LogSize(run);
    ASSERT_EQ(Click(display, run, x, y), 0);
    ASSERT_TRUE(WaitForLogText(run, "Dock: navigation Tharsis Spaceport", targeting)) << log();
    // The docking panel's "Autopilot: dock": the ship flies down into a bay.
    ASSERT_TRUE(ClickWidget(display, run, "Autopilot: dock", targeting)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: command CMD_DOCK", targeting)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: docked at Tharsis Spaceport", targeting)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: view StationView", targeting)) << log();
    // And out again: the station panel's Launch, drawn anew since docking.
    const size_t again = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Launch", targeting)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: undocked from Tharsis Spaceport", again)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: view WorldView", again)) << log();

    // Fly: the landing gear up (N), then the bottom camera (keypad 3) and
    // the object ahead of it (Y): the planet below.
    ASSERT_TRUE(PressKey(display, run, "n")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: gear up", again)) << log();
    ASSERT_TRUE(PressKey(display, run, "KP_3")) << log();
    ASSERT_TRUE(PressKey(display, run, "y")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: navigation Mars", again)) << log();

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
    // The loaded game starts paused: the 1x button resumes it. The HUD's
    // time buttons keep their place from game to game, and the probe reports
    // them again only when they were gone a frame, which a load made from the
    // game's menu may not make them: where it last saw them is where they are.
    const size_t loaded = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "1x##time")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Journey: resumed", loaded)) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_LT(log().find("SaveGameManager::LoadGame('quicksave')"), log().find("Journey: loaded in"));
    EXPECT_EQ(run.Stderr(), "");
}
