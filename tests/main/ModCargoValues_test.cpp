// A mod gives the player cargo with the game's own cargo class: the value
// the game makes for it is taken into the hold, spawned as a container and
// jettisoned, kept in the mod's ship component and saved state, and comes
// back from a fresh program's load with its class, where nothing the mod
// does to it changes the game's class.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Without the save "cargo": a game in orbit round Mars, where the mod makes
// a CargoValue, hands it to each function that takes one, keeps it in its
// component and its saved state, keeps another in a component alone, saves
// and quits. With it: loads it, tells
// what came back, tries to change the game's class through its value, takes
// the value into the hold once more and quits. The mod requires the class
// at its top, or only where it makes and reads its values: then no script
// of the fresh program required it before the load.
std::string CargoModule(bool requiredAtTop) {
    return std::string(R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Serializer = require 'Serializer'
local Space = require 'Space'
local CargoValue)") +
           (requiredAtTop ? " = require 'CargoValue'" : "") + R"(

local state = {}
Serializer:Register('CargoValues', function() return state end, function(data) state = data end)

local function try(what, call, ...)
	local ok, answer = pcall(call, ...)
	print('Mod: ' .. what .. ': ' .. tostring(ok) .. ' ' .. tostring(answer))
end

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	if Game.CanLoadGame('cargo') then
		try('loading', Game.LoadGame, 'cargo')
		return
	end
	local SystemPath = require 'SystemPath'
	Game.StartGame()" +
           SolBodyPath("Mars") + R"(, util.standardGameStartTime(), 'courier')
end)

local function hold()
	return Game.player:GetComponent('cargo').metal_ore
end

local function give()
	CargoValue = CargoValue or require 'CargoValue'
	local ore = CargoValue.New('metal_ore')
	try('scooped', Game.player.OnScoopCargo, Game.player, ore, 2)
	try('spawned', function() return Space.SpawnCargoNear(ore, Game.player, 100, 200):GetLabel() end)
	try('jettisoned', Game.player.SpawnCargo, Game.player, ore)
	Game.player:SetComponent('mine', { cargo = ore })
	Game.player:SetComponent('kept', { cargo = CargoValue.New('water') })
	state.cargo = ore
	print('Mod: hold ' .. hold())
	try('saving', function() return Game.SaveGame('cargo') ~= nil end)
end

local function tellLoaded()
	local ore = Game.player:GetComponent('mine').cargo
	CargoValue = CargoValue or require 'CargoValue'
	print(string.format('Mod: loaded %s %s, one value %s, hold %d', type(ore), ore:GetName(),
		tostring(rawequal(ore, state.cargo)), hold()))
	try('the component\'s own value', function()
		local kept = Game.player:GetComponent('kept').cargo
		return string.format('%s %s of class %s', type(kept), kept:GetName(), getmetatable(kept).class)
	end)
	for _, container in ipairs(Space.GetBodies('CargoBody')) do
		print('Mod: loaded container ' .. container:GetLabel())
	end
	try('the class through the value', function() ore.__index.GetName = function() return 'gold' end end)
	try('the class through its metatable',
		function() getmetatable(ore).__index.GetName = function() return 'gold' end end)
	ore.name = 'gold'
	print('Mod: the game\'s value names ' .. CargoValue.New('ice'):GetName())
	try('scooped again', Game.player.OnScoopCargo, Game.player, ore, 1)
	print('Mod: hold ' .. hold() .. ', gold ' .. tostring(Game.player:GetComponent('cargo').gold))
end

Event.Register('onGameStart', function()
	if Game.paused then
		tellLoaded()
	else
		give()
	end
	Engine.Quit()
end)
)";
}

} // namespace

TEST(ModCargoValues, TheGamesCargoValuesServeAModAndComeBackWithTheirClass) {
    for (const bool requiredAtTop : {true, false}) {
        SCOPED_TRACE(requiredAtTop ? "required at the mod's top" : "required where the values are made");
        const TestUserFolder home("cargovalues", CargoModule(requiredAtTop));
        ASSERT_FALSE(home.Path().empty());
        {
            ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
            EXPECT_EQ(run.Wait(), 0) << run.Stderr();
            EXPECT_EQ(run.Stderr(), "");
            const std::string log = run.UserFile("output.txt");
            const std::pair<const char*, const char*> told[] = {
                {"Mod: scooped: ", "true true"},    {"Mod: spawned: ", "true metal_ore"},
                {"Mod: jettisoned: ", "true true"}, {"Mod: hold ", "2"},
                {"Mod: saving: ", "true true"},
            };
            for (const auto& [marker, text] : told)
                EXPECT_EQ(LogTextAfter(log, marker), text) << marker << "\n" << log;
        }
        std::filesystem::remove(home.Path() / "Corvane/output.txt");
        ProgramRun fresh(WindowedGameArgs(), UserFolderEnv(home));
        EXPECT_EQ(fresh.Wait(), 0) << fresh.Stderr();
        EXPECT_EQ(fresh.Stderr(), "");
        const std::string log = fresh.UserFile("output.txt");
        const std::pair<const char*, const char*> told[] = {
            {"Mod: loading: ", "true nil"},
            {"Mod: loaded ", "table metal_ore, one value true, hold 2"},
            {"Mod: the component's own value: ", "true table water of class CargoValue"},
            {"Mod: loaded container ", "metal_ore"},
            {"Mod: the class through the value: ", "false"},
            {"Mod: the class through its metatable: ", "false"},
            {"Mod: the game's value names ", "ice"},
            {"Mod: scooped again: ", "true true"},
            {"Mod: hold ", "2, gold 1"},
        };
        for (const auto& [marker, text] : told)
            EXPECT_EQ(LogTextAfter(log, marker).substr(0, std::string(text).size()), text) << marker << "\n"
                                                                                           << log;
    }
}
