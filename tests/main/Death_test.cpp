// The player's death in the running program: from any time acceleration,
// the pause included, the death view gives way to the tombstone and then to
// the main menu; a death just after the launch from a planet's port shows
// the ground; a Lua console open at the death is closed, so the next game's
// interface runs.

#include "PngImage.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// The rest of a mod's module whose start has docked the game at Mars: the
// station screen's and the world view's handlers undock, set the time acceleration given as ACCEL
// (forced) once in flight, and destroy the player's ship once the game
// runs at it, reporting a second of game time into the death. The death
// screen is due eight game seconds after the death view is shown (at 1x),
// and twenty fail the test. The next main menu ends the program. While the player is dead only the
// performance window's script tab runs each frame: it is shown until the game time moves on, which it must
// within twenty frames of the death.
const char* const DeathModule = R"(
local Timer = require 'Timer'
local handlers = Engine.cvgui.handlers

local menus = 0
Event.Register('onEnterMainMenu', function()
	menus = menus + 1
	if menus == 2 then
		print('Main menu after the death')
		Engine.Quit()
	end
end)

local deathScreenDue = false
Event.Register('onViewChanged', function(new)
	if new ~= 'DeathView' then return end
	print('Death view shown')
	if deathScreenDue then return end
	deathScreenDue = true
	Timer:CallAt(Game.time + 20, function()
		print('Test failure: the death screen did not come within 20 game seconds of the death view')
	end)
end)

local deathTime, deathFrames = nil, 0
local function watchDeath()
	deathTime = Game.time
	Engine.SetShowDebugInfo(true)
end
local tabs = handlers['debug-tabs']
handlers['debug-tabs'] = function()
	tabs()
	if not deathTime then return end
	deathFrames = deathFrames + 1
	if Game.time > deathTime then
		deathTime = nil
		Engine.SetShowDebugInfo(false)
	elseif deathFrames == 20 then
		print('Test failure: the game time stood still for 20 frames of the death')
	end
end

Event.Register('onGameStart', function()
	local world, station = handlers.WorldView, handlers.StationView
	local undocking, exploded = false, false
	local function step()
		local player = Game.player
		if exploded or not player then return end
		if not undocking then
			undocking = true
			player:Undock()
		elseif player:GetFlightState() == 'FLYING' then
			if Game.GetTimeAcceleration() == 'ACCEL' then
				print('Destroyed at ' .. Game.GetTimeAcceleration())
				exploded = true
				player:Explode()
				watchDeath()
				Timer:CallAt(Game.time + 1, function() print('A second into the death') end)
			else
				Game.SetTimeAcceleration('ACCEL', true)
			end
		end
	end
	-- The game opens on the station screen; the world view follows the undock.
	handlers.StationView = function(dt) station(dt) step() end
	handlers.WorldView = function(dt) world(dt) step() end
end)
)";

// The module of a game docked at Mars from the start given, at a time
// acceleration.
std::string DeathAt(const std::string& start, const std::string& accel) {
    std::string module = DeathModule;
    for (size_t at = module.find("ACCEL"); at != std::string::npos; at = module.find("ACCEL", at))
        module.replace(at, 5, accel);
    return StartDockedAtMarsModule(start) + module;
}

// Paused (as a loaded game starts), and a rate whose request would outlive
// the death's own 1x, in a game started at the test clock's time; and at 1x in a
// game a script started before the calendar's start, at a negative game
// time. One program run each, so each is a test of its own.
struct DeathCase {
    const char* name;
    const char* accel;
    std::string start;
};
class DeathFrom : public testing::TestWithParam<DeathCase> {};

TEST_P(DeathFrom, TimeAccelerationReachesTheMainMenu) {
    const std::string accel = GetParam().accel;
    const TestUserFolder home("death", DeathAt(GetParam().start, accel));
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    ASSERT_TRUE(WaitForLogText(run, "A second into the death", 0)) << run.UserFile("output.txt");
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    const std::string log = run.UserFile("output.txt");
    const size_t destroyed = log.find("Destroyed at " + accel);
    ASSERT_NE(destroyed, std::string::npos) << log;
    const size_t shown = log.find("Death view shown", destroyed);
    ASSERT_NE(shown, std::string::npos) << log;
    const size_t ended = log.find("GameLoop::End()", shown);
    ASSERT_NE(ended, std::string::npos) << log;
    EXPECT_NE(log.find("Main menu after the death", ended), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Accel, DeathFrom,
                         testing::Values(DeathCase{"Paused", "paused", NewGameStart},
                                         DeathCase{"Rate10000", "10000x", NewGameStart},
                                         DeathCase{"BeforeTheCalendar", "1x",
                                                   "util.timePartsToGameTime(2026, 12, 16, 7, 1, 20)"}),
                         [](const testing::TestParamInfo<DeathCase>& info) { return info.param.name; });

// Destroyed just after the launch from Tharsis Spaceport, the wreck lies
// near Mars's ground, and the death view shows that ground around the port.
// A second into the death the program is stopped while its window is read
// back from the X server. Each frame runs at most two physics steps, so the
// death view has drawn thirty frames by then, and the death screen is still
// more than two hundred frames away.
TEST(Death, TheGroundShowsAroundAWreckOnAPlanet) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    // A fixed hour, when the sun is up at the port: at night its ground is dark.
    const TestUserFolder home("grounddeath", DeathAt(GameStartAt(2026, 12, 16, 7, 1, 20), "1x"));
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs("-game", 2), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "A second into the death", 0)) << run.UserFile("output.txt");
    run.Signal(SIGSTOP);
    const std::string shot = run.Dir() + "/death.png";
    const int captured = RunCommand({"import", "-display", display.Name(), "-window", "Corvane", shot});
    run.Signal(SIGCONT);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    ASSERT_EQ(captured, 0);
    const Image image = LoadPng(shot);
    ASSERT_EQ(image.width, 960) << IMG_GetError();
    ASSERT_EQ(image.height, 600);
    // The ground is dark red at this hour; the sky is black, the Milky Way's
    // blue-green and white stars, and the port's buildings grey: most of the
    // window must be ground, as the camera looks down on it (how much the
    // buildings take depends on the height the ship is destroyed at).
    int ground = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            ground += p[0] >= p[1] + 6 && p[0] >= p[2];
        }
    EXPECT_GT(double(ground) / (image.width * image.height), 0.6);
}

// The key that opens the console also destroys the ship (a binding of the
// mod's own on the same key), so the console is open at the death; the
// second game's first screen reports its interface, which runs only while the
// console is closed.
const char* const ConsoleDeathModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'
local SystemPath = require 'SystemPath'
local handlers = Engine.cvgui.handlers

local function start()
	Game.StartGame(SystemPath.New(0, 0, 0, 0, 18), util.standardGameStartTime(), 'courier')
end

local games, menus = 0, 0
Event.Register('onEnterMainMenu', function()
	menus = menus + 1
	if menus <= 2 then start() end
end)

local frame = Input.CreateInputFrame('ConsoleDeath')
local action = Input.RegisterActionBinding('ConsoleDeath_Explode', 'ConsoleDeath.Keys',
	{ activator = { key = Input.keys.backquote } })
frame:AddAction(action)
action:OnPressed(function()
	if Game.player and games == 1 then Game.player:Explode() end
end)

Event.Register('onGameStart', function()
	games = games + 1
	frame:AddToStack()
	local world, station, shown = handlers.WorldView, handlers.StationView, false
	local function report()
		if shown then return end
		shown = true
		print('Interface of game ' .. games)
		if games == 2 then Engine.Quit() end
	end
	handlers.WorldView = function(dt) world(dt) report() end
	handlers.StationView = function(dt) station(dt) report() end
end)
Event.Register('onGameEnd', function() frame:RemoveFromStack() end)
)";

TEST(Death, ClosesTheLuaConsole) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("consoledeath", ConsoleDeathModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Interface of game 1", 0)) << log();
    const size_t from = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"keydown", "grave"}), 0);
    const bool taken = WaitForLogText(run, "Probe: key backquote down\n", from);
    ASSERT_EQ(InWindow(display, run, {"keyup", "grave"}), 0);
    ASSERT_TRUE(taken) << log();
    ASSERT_TRUE(WaitForLogText(run, "Interface of game 2", from)) << log();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

} // namespace
