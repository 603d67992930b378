// Docking by autopilot through the program's real window: New game at Mars,
// launch, climb, look down, click the spaceport's marker to target it, press
// the HUD's "Autopilot: dock" and wait until the ship is back in its bay on
// the planet; then launch again. A mod in the user folder only reports what
// happened in the log, with where the spaceport's marker is drawn.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Reports views, undocking and docking, the navigation target, the
// autopilot's command and, while the spaceport's ring leads its group on
// screen, the ring's window pixels.
const char* const DockReportModule = R"(
local Event = require 'Event'
local Game = require 'Game'
local Timer = require 'Timer'
local ui = require 'CvGui'

local last = {}
local function report(key, value)
	if last[key] ~= value then
		last[key] = value
		print(string.format("Dock: %s %s", key, value))
	end
end

local function poll()
	local player = Game.player
	if not player or player:GetFlightState() ~= "FLYING" then return end
	local nav = player:GetNavTarget()
	report("navigation", nav and nav:GetLabel() or "none")
	report("command", tostring(player:GetCurrentAICommand()))
	local ok, groups = pcall(ui.GetProjectedBodiesGrouped, 24, 1e6)
	if not ok then return end
	for _, group in ipairs(groups) do
		if group.mainBody:GetLabel() == "Tharsis Spaceport" then
			local at = group.screenCoordinates
			print(string.format("Dock: ring at %d %d", math.floor(at.x + 0.5), math.floor(at.y + 0.5)))
		end
	end
end

Event.Register("onGameStart", function()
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

// The ring's last reported position, once it lies clear of the window's
// edges; false until then.
bool RingClearOfTheHud(const ProgramRun& run, size_t from, int& x, int& y) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Dock: ring at ");
    if (at == std::string::npos || at < from)
        return false;
    if (std::sscanf(log.c_str() + at, "Dock: ring at %d %d", &x, &y) != 2)
        return false;
    return x > 40 && x < 920 && y > 40 && y < 560;
}

} // namespace

// Window positions are in the window's pixels at 960x600: the station panel
// and the HUD's docking panel sit at the top right.
TEST(AutopilotDock, TheHudsAutopilotDocksTheShipAtTharsisAgain) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("dockreport", DockReportModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run({"-game", "ScrWidth=960", "ScrHeight=600", FreeHeadtrackingPortSetting()},
                   WindowedEnv(display, home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Main menu's first frame drawn")) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    // New game, docked at Tharsis; Launch.
    ASSERT_TRUE(ClickUntil(display, run, 480, 312, "Dock: view StationView")) << log();
    const size_t docked = LogSize(run);
    ASSERT_TRUE(ClickUntil(display, run, 781, 101, "Dock: undocked from Tharsis Spaceport")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: view WorldView", docked)) << log();

    // Climb (R thrusts up) and look down (keypad 3): the spaceport, off to
    // one side of the pad, comes into view as the ship rises.
    ASSERT_EQ(HoldKey(display, run, "KP_3"), 0);
    ASSERT_EQ(HoldKey(display, run, "r", "2"), 0);
    const size_t climbing = LogSize(run);
    int x = 0, y = 0;
    for (int i = 0; i < 300 && !RingClearOfTheHud(run, climbing, x, y); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(RingClearOfTheHud(run, climbing, x, y)) << log();

    // A click on the ring targets the spaceport; the ring drifts as the ship
    // climbs, so each try clicks where it was seen last.
    const size_t targeting = LogSize(run);
    for (int attempt = 0;
         attempt < 4 && !WaitForLogText(run, "Dock: navigation Tharsis Spaceport", targeting, 2); ++attempt) {
        ASSERT_TRUE(RingClearOfTheHud(run, targeting, x, y)) << log();
        ASSERT_EQ(Click(display, run, x, y), 0);
    }
    ASSERT_TRUE(WaitForLogText(run, "Dock: navigation Tharsis Spaceport", targeting, 1)) << log();

    // The docking panel's "Autopilot: dock": the ship flies down into a bay.
    const size_t flying = LogSize(run);
    ASSERT_TRUE(ClickUntil(display, run, 818, 99, "Dock: command CMD_DOCK")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: docked at Tharsis Spaceport", flying, 180)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Dock: view StationView", flying)) << log();

    // And out again.
    ASSERT_TRUE(ClickUntil(display, run, 781, 101, "Dock: undocked from Tharsis Spaceport")) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}
