// A saved game comes back whole in a program that has just started, where
// no script has yet required what the save holds: a first run mines a
// container off Phobos, names the pilot, keeps a cargo value in a module's
// table, fires a missile and saves before the missile arms; a second run
// loads the save from the main menu and finds all of it as it was, the
// missile arming when it was due, and saves again under the pilot's name.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

// The test's module for both runs. Without the save "mined" it starts a game in
// orbit round Phobos with the nose held towards it, fits mining lasers once
// it points there (the test holds the fire key) and pauses at the first
// container knocked off the rock; then it names the pilot, keeps a cargo
// value in its own saved table, fires a missile at a ship a few kilometres
// off, tells what it has, saves and quits. With the save, it loads it,
// tells the same of what it finds, runs until the missile arms (failing
// when that is not at its time), saves again and quits. Nothing that the
// save holds is required before the load.
std::string SaveReturnModule() {
    return R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Player = require 'Player'
local Serializer = require 'Serializer'
local Space = require 'Space'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

local kept = {}
Serializer:Register('SaveReturn', function() return kept end, function(data) kept = data end)

local state, steps = nil, {}
local startTime, firedAt, due, missile

local function fail(what)
	print('Test failure: ' .. what)
	state = 'failed'
	Engine.Quit()
end

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	if Game.CanLoadGame('mined') then
		local ok, err = pcall(Game.LoadGame, 'mined')
		if not ok then fail('the save was refused: ' .. tostring(err)) end
		return
	end
	local SystemPath = require 'SystemPath'
	Game.StartGame()" +
           SolBodyPath("Phobos") + R"(, util.standardGameStartTime(), 'courier')
end)

local function describe()
	local container = Space.GetBodies('CargoBody')[1]
	local cargo = kept.cargo
	local missiles = Space.GetBodies('Missile')
	return string.format("container %s, pilot '%s', kept cargo %s, %d missile(s), %s",
		container and container:GetLabel() or 'none', require('Character').persistent.player.name,
		type(cargo) == 'table' and cargo.GetName and cargo:GetName() or 'without its class', #missiles,
		missiles[1] and (missiles[1].isArmed and 'armed' or 'unarmed') or '')
end

function steps.settling(player)
	local _, pitch = player:GetHeadingPitchRoll('system-wide')
	if math.abs(pitch + math.pi / 2) < 0.01 then
		local mining = {}
		for k, v in pairs(Weapons.pulse_laser) do mining[k] = v end
		mining.projectile = {}
		for k, v in pairs(Weapons.pulse_laser.projectile) do mining.projectile[k] = v end
		mining.projectile.mining = true
		-- Phobos lies farther below than a bolt flies.
		mining.projectile.lifespan = 100
		Weapons.FitGuns(player, mining)
		Game.SetTimeAcceleration('10x', true)
		print('Saves: mining lasers armed')
		state = 'mining'
	elseif Game.time > startTime + 15 then
		fail('the nose was not towards Phobos after 15 s')
	end
end
function steps.mining()
	if Space.GetBodies('CargoBody')[1] then
		Game.SetTimeAcceleration('paused')
		print('Saves: container mined')
		state = 'pausing'
	elseif not firedAt and #Space.GetBodies('Projectile') > 0 then
		firedAt = Game.time
	elseif firedAt and Game.time > firedAt + 100 then
		fail('no container knocked off Phobos 100 s after the mining lasers fired')
	end
end
-- Saved in the pause, when the missile is still seconds from arming.
function steps.pausing(player)
	if Game.GetTimeAcceleration() ~= 'paused' then return end
	require('Character').persistent.player.name = 'Ada Corvane'
	kept.cargo = require('CargoValue').New('ice')
	Player.StockMissiles(player, 'missile_launcher', 1)
	player:FireMissileAt('any', Space.SpawnShipNear('courier', player, 5, 6))
	print('Saves: saved ' .. describe())
	Game.SaveGame('mined')
	state = 'saved'
	Engine.Quit()
end

function steps.resuming()
	Game.SetTimeAcceleration('1x')
	state = 'arming'
end
function steps.arming()
	if not missile:exists() then return fail('the missile was lost before it armed') end
	if missile.isArmed then
		if Game.time < due then return fail(string.format('the missile armed %.2f s early', due - Game.time)) end
		print('Saves: missile armed')
		Game.SaveGame('resaved')
		state = 'done'
		Engine.Quit()
	elseif Game.time > due + 5 then
		fail(string.format('the missile unarmed %.1f s after it was due to arm', Game.time - due))
	end
end

Event.Register('onGameStart', function()
	local player = Game.player
	local world = handlers.WorldView
	handlers.WorldView = function(dt)
		world(dt)
		if steps[state] then steps[state](player) end
	end
	if Game.paused then
		print('Saves: loaded ' .. describe())
		missile = Space.GetBodies('Missile')[1]
		if not missile then return fail('no missile in the loaded game') end
		due = Game.time + Player.missileArmingDelay
		state = 'resuming'
		return
	end
	startTime = Game.time
	player:SetInvulnerable(true)
	player:SetFlightControlState('CONTROL_FIXHEADING_RADIALLY_INWARD')
	state = 'settling'
end)
)";
}

// The name of the pilot in a save's summary.
std::string SavedCharacter(const TestUserFolder& home, const std::string& save) {
    const std::string gz = ProgramRun::ReadFile((home.Path() / "Corvane/savefiles" / save).string());
    if (gz.empty())
        return "<no save " + save + ">";
    const nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
    return document.at("game_info").at("character").get<std::string>();
}

} // namespace

TEST(SavedGame, ComesBackWholeInAFreshProgram) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // The module names the pilot in the game's own Character table, which
    // only the game's scripts may change.
    const TestUserFolder home("savereturn", SaveReturnModule(), ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);

    std::string saved;
    {
        ProgramRun first(WindowedGameArgs(), env);
        const auto log = [&first] { return first.UserFile("output.txt"); };
        ASSERT_TRUE(WaitForLogText(first, "Saves: mining lasers armed", 0)) << log();
        ASSERT_EQ(InWindow(display, first, {"keydown", "space"}), 0);
        const bool mined = WaitForLogText(first, "Saves: container mined", 0);
        ASSERT_EQ(InWindow(display, first, {"keyup", "space"}), 0);
        ASSERT_TRUE(mined) << log();
        ASSERT_EQ(first.Wait(), 0) << first.Stderr();
        saved = LogTextAfter(log(), "Saves: saved ");
        ASSERT_NE(saved.find("pilot 'Ada Corvane', kept cargo ice, 1 missile(s), unarmed"), std::string::npos)
            << log();
    }
    EXPECT_EQ(SavedCharacter(home, "mined"), "Ada Corvane");
    // The second run's log alone answers what follows.
    std::filesystem::remove(home.Path() / "Corvane/output.txt");

    ProgramRun second(WindowedGameArgs(), env);
    EXPECT_EQ(second.Wait(), 0) << second.Stderr();
    const std::string log = second.UserFile("output.txt");
    EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;
    EXPECT_EQ(LogTextAfter(log, "Saves: loaded "), saved) << log;
    EXPECT_NE(log.find("Saves: missile armed"), std::string::npos) << log;
    // The next save's summary names the pilot too.
    EXPECT_EQ(SavedCharacter(home, "resaved"), "Ada Corvane");
}
