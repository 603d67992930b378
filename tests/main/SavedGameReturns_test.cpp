// A saved game comes back whole in a program that has just started, where
// no script has yet required what the save holds: a first run mines
// containers off Phobos, flies into one, which the new game's scoop takes
// into the hold as the HUD says, names the pilot, keeps a cargo value in a
// module's table, fires a missile and saves before the missile arms; a
// second run loads the save from the main menu and finds all of it as it
// was, the mined ore in the hold and a container in space, the missile
// arming when it was due, and saves again under the pilot's name.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

// A mod's module for both runs, after the HUD's text probe. Without the save
// "mined" it starts a game in orbit round Phobos with the nose held towards
// it, fits mining lasers once it points there (the test holds the fire key)
// until two containers are knocked off the rock, flies into the first's
// side (matching its velocity) until the hold has it, and pauses once the HUD said so with a
// container still in space; then it names the pilot, keeps a cargo
// value in its own saved table, fires a missile at a ship a few kilometres
// off, tells what it has, saves and quits. With the save, it loads it,
// tells the same of what it finds, sends the containers off, runs until the
// missile arms (failing when that is not at its time), saves again and quits. Nothing that the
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
local startTime, firedAt, due, missile, target, approachedAt, beside, lastFrame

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

-- The player's hold: each good with its count, then the units used of the
-- hold's, the ship's mass without fuel and the scoop's level.
local function hold()
	local player = Game.player
	local goods = {}
	for name, count in pairs(player:GetComponent('cargo') or {}) do
		goods[#goods + 1] = name .. ' ' .. tostring(count)
	end
	table.sort(goods)
	return string.format('%s, %s of %s t, %s t with the hull, scoop %s', table.concat(goods, ' '),
		tostring(player.usedCargo), tostring(player.totalCargo), tostring(player.staticMass),
		tostring(player.cargo_scoop_cap))
end

local function describe()
	local container = Space.GetBodies('CargoBody')[1]
	local cargo = kept.cargo
	local missiles = Space.GetBodies('Missile')
	return string.format("container %s, hold %s, pilot '%s', kept cargo %s, %d missile(s), %s",
		container and container:GetLabel() or 'none', hold(), require('Character').persistent.player.name,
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
		print('Saves: mining lasers armed')
		state = 'mining'
	elseif Game.time > startTime + 15 then
		fail('the nose was not towards Phobos after 15 s')
	end
end
function steps.mining()
	local containers = Space.GetBodies('CargoBody')
	if containers[2] then
		target, approachedAt = containers[1], Game.time
		print('Saves: containers mined')
		state = 'approaching'
	elseif not firedAt and #Space.GetBodies('Projectile') > 0 then
		firedAt = Game.time
	elseif firedAt and Game.time > firedAt + 100 then
		fail('no container knocked off Phobos 100 s after the mining lasers fired')
	end
end
-- Flies with the container to a place 30 m beside it, across the line to
-- the rock the nose points at, closing from kilometres in seconds; then at
-- it from there at 10 m/s, so that it meets the ship's side (a container
-- can pass the point of the nose untouched). The velocity is set once a
-- frame, and a frame's game time runs from a step to the 2 s of 120 steps
-- on a loaded machine: it would close four fifths of the way left to the
-- place beside in a frame as long as the last (all of it in a second when
-- frames are shorter), so that a frame a little longer than the last still
-- stops short of the place instead of swinging past it.
function steps.approaching(player)
	local frame = lastFrame and Game.time - lastFrame or 0
	lastFrame = Game.time
	if (player.usedCargo or 0) > 0 then
		print('Saves: container scooped')
		state = 'scooped'
	elseif not target:exists() then
		fail('the container was gone but not in the hold')
	elseif Game.time > approachedAt + 30 then
		fail('the container was not in the hold 30 s after the ship flew at it')
	else
		local down = player.frameBody:GetPositionRelTo(player):normalized()
		local across = down:cross(Vector3(0, 1, 0))
		if across:length() < 0.1 then across = down:cross(Vector3(1, 0, 0)) end
		local towards = target:GetPositionRelTo(player)
		local aim = beside and towards or towards + across:normalized() * 30
		beside = beside or aim:length() < 5
		local closing = beside and 10 or aim:length() / math.max(1, 1.25 * frame)
		player:SetVelocity(player:GetVelocity() + target:GetVelocityRelTo(player) + aim:normalized() * closing)
	end
end
-- On once the HUD said the container was scooped and another one is in
-- space to be saved.
function steps.scooped()
	local said = false
	for form in pairs(hudProbe.seen) do
		said = said or form:find('scooped into the hold', 1, true) ~= nil
	end
	if said and Space.GetBodies('CargoBody')[1] then
		Game.SetTimeAcceleration('paused')
		state = 'pausing'
	elseif Game.time > approachedAt + 60 then
		fail(said and 'no container left in space' or 'the HUD did not say the container was scooped')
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
		-- The containers are fuze targets wherever the mining left them: sent
		-- off from the ship faster than the missile flies in its first seconds,
		-- none comes near it before it arms nor in the frame it arms in.
		for _, container in ipairs(Space.GetBodies('CargoBody')) do
			local away = container:GetPositionRelTo(player)
			if away:length() > 1 then
				container:SetVelocity(container:GetVelocity() + away:normalized() * 500)
			end
		end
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
    const TestUserFolder home("savereturn", std::string(HudTextProbeModule) + SaveReturnModule(),
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);

    std::string saved;
    {
        ProgramRun first(WindowedGameArgs(), env);
        const auto log = [&first] { return first.UserFile("output.txt"); };
        ASSERT_TRUE(WaitForLogText(first, "Saves: mining lasers armed", 0)) << log();
        ASSERT_EQ(InWindow(display, first, {"keydown", "space"}), 0);
        const bool mined = WaitForLogText(first, "Saves: containers mined", 0);
        ASSERT_EQ(InWindow(display, first, {"keyup", "space"}), 0);
        ASSERT_TRUE(mined) << log();
        // The courier's hold of 16 t took the first container's tonne of
        // ore, which the HUD said, and the ship is a tonne heavier than its
        // 20 t hull. Containers that flew into it on their own join it. The
        // scoop is the new game's.
        EXPECT_TRUE(WaitForLogText(first, "HUD text: 1 t of Metal ore scooped into the hold (15 t free)", 0))
            << log();
        ASSERT_EQ(first.Wait(), 0) << first.Stderr();
        saved = LogTextAfter(log(), "Saves: saved ");
        ASSERT_EQ(saved.rfind("container metal_ore, hold metal_ore ", 0), 0u) << log();
        unsigned ore = 0, used = 0, mass = 0;
        EXPECT_EQ(std::sscanf(saved.c_str(),
                              "container metal_ore, hold metal_ore %u, %u of 16 t, %u t with the hull", &ore,
                              &used, &mass),
                  3)
            << saved;
        EXPECT_GE(ore, 1u);
        EXPECT_EQ(used, ore);
        EXPECT_EQ(mass, 20 + ore);
        ASSERT_NE(saved.find("scoop 1, pilot 'Ada Corvane', kept cargo ice, 1 missile(s), unarmed"),
                  std::string::npos)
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
