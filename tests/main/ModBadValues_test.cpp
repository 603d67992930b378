// A mod that hands the game values of the wrong kind where the game's own
// scripts would read them later, or takes a name the game saves its values
// under: each is refused at the mod's own call,
// naming the function, the argument and the mod's line, and the game runs
// on with the HUD drawn and its events delivered, and ends in order. A
// mod's saved state holding the game's shared tables comes back whole, as
// copies of its own, in a fresh program; a state holding what no save holds
// is refused, naming where it is kept, and the earlier save stays; a
// container of the mod's cargo, which no longer names itself when the save
// is loaded, is labelled "Cargo" with an error in the log.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The mod. Without the save "views" it starts a game in orbit round Mars and
// tries each bad value in a protected call, one line each, which logs what
// came of it; then it keeps tables of the game's (and a cargo value the
// game's scripts made) in its ship's component and its saved state, saves, adds the core language texts
// (whose table holds a function) and saves again under the same name. With the save, it loads it and tells
// what it finds.
std::string BadValuesModule() {
    return R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Lang = require 'Lang'
local Serializer = require 'Serializer'
local Space = require 'Space'
local Weapons = require 'Weapons'

local function try(what, ok, err)
	print('Mod: ' .. what .. ': ' .. (ok and 'done' or tostring(err)))
end

local state = {}
Serializer:Register('BadValues', function() return state end, function(data) state = data end)

-- A cargo of the mod's own class, which names itself until the mod's next run.
local nameless = false
local Flaky = {}
local flakyMeta = { class = 'BadValuesFlaky', __index = Flaky }
function Flaky:GetName()
	if nameless then error('nameless now') end
	return 'flaky ice'
end
function Flaky.Serialize() return {} end
function Flaky.Unserialize(data) return setmetatable(data, flakyMeta) end
Serializer:RegisterClass('BadValuesFlaky', Flaky)

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	if Game.CanLoadGame('views') then
		nameless = true
		try('loading', pcall(Game.LoadGame, 'views'))
		return
	end
	local SystemPath = require 'SystemPath'
	Game.StartGame()" +
           SolBodyPath("Mars") + R"(, util.standardGameStartTime(), 'courier')
end)

local function tryBadValues()
	try('a comms line of a table', pcall(function() Game.AddCommsLogLine('x', {}) end))
	try('a comms line', pcall(function() Game.AddCommsLogLine('a fine line', 'Badvalues') end))
	try('a forged hit', pcall(function() Event.Queue('onShipHit', Game.player, 42) end))
	try('a handler of a number', pcall(function() Engine.cvgui.handlers.game = 42 end))
	try('a handler', pcall(function() local game = Engine.cvgui.handlers.game Engine.cvgui.handlers.game = function(...) game(...) end end))
	try('running Event again', pcall(function() package.reimport('Event') end))
	try('running GameEvents again', pcall(function() package.reimport('modules.GameEvents') end))
	local again = require 'Event'
	again.Register('onBadValuesCheck', function(n) print('Mod: own event delivered ' .. n) end)
	again.Queue('onBadValuesCheck', 7)
	try('a cargo of a number', pcall(Space.SpawnCargoNear, 42, Game.player, 100, 200))
	try('a nameless cargo', pcall(Space.SpawnCargoNear, { GetName = function() error('nameless') end }, Game.player, 100, 200))
	try('the game\'s cargo class', pcall(function() Serializer:RegisterClass('CargoValue', { Serialize = print, Unserialize = print }) end))
end

local function save()
	local mine = { w = Weapons.pulse_laser, again = Weapons.pulse_laser, [Weapons.mining_laser] = 'key' }
	Game.player:SetComponent('mine', mine)
	state.laser, state.attempt = Weapons.pulse_laser, 1
	state.cargo = require('CargoValue').New('ice')
	Space.SpawnCargoNear(setmetatable({}, flakyMeta), Game.player, 5000, 6000, 0)
	try('saving views', pcall(Game.SaveGame, 'views'))
	mine.texts, state.attempt = Lang.GetResource('core'), 2
	try('saving the core texts', pcall(Game.SaveGame, 'views'))
	mine.texts = nil
end

local function tellLoaded()
	local mine = Game.player:GetComponent('mine')
	print(string.format('Mod: loaded w %s %s, one copy %s, rate %d', type(mine.w), mine.w.name,
		tostring(rawequal(mine.w, mine.again)), mine.w.rpm))
	for k, v in pairs(mine) do
		if type(k) == 'table' then print('Mod: loaded key ' .. k.name .. ' ' .. v) end
	end
	print(string.format('Mod: loaded state %s, attempt %d, texts %s, cargo %s %s', state.laser.name,
		state.attempt, tostring(mine.texts), type(state.cargo), state.cargo:GetName()))
	for _, container in ipairs(Space.GetBodies('CargoBody')) do
		print('Mod: loaded container ' .. container:GetLabel())
	end
	mine.w.rpm = 6000
	print('Mod: the game\'s laser rate ' .. Weapons.pulse_laser.rpm)
end

Event.Register('onGameStart', function()
	if Game.paused then
		tellLoaded()
		Engine.Quit()
		return
	end
	tryBadValues()
	save()
end)
)";
}

// The 1-based number of the module's line that holds the text.
std::string LineOf(const std::string& module, const std::string& text) {
    const size_t at = module.find(text);
    return at == std::string::npos
               ? "?"
               : std::to_string(1 + std::count(module.begin(), module.begin() + at, '\n'));
}

} // namespace

TEST(ModBadValues, AModsBadValuesStopAtItsCallsAndItsSavedViewsComeBack) {
    const std::string module = BadValuesModule();
    const TestUserFolder home("badvalues", module);
    ASSERT_FALSE(home.Path().empty());
    std::ofstream(home.Path() / ProgramFolderName / "data/modules/hudprobe.lua") << HudTextProbeModule;
    const std::string place = "modules/badvalues.lua:";
    {
        ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
        // The HUD shows the mod's comms line, after all the rest.
        EXPECT_TRUE(WaitForLogText(run, "HUD text: Badvalues: a fine line", 0, Due{.frames = 30}));
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        EXPECT_EQ(run.Stderr(), "");
        const std::string log = run.UserFile("output.txt");
        const struct {
            const char* what;
            std::string line; // the text of the call, to find its line
            std::string answer;
        } tries[] = {
            {"a comms line of a table", "Game.AddCommsLogLine('x', {})",
             "bad argument #2 to 'AddCommsLogLine' (string or nil expected, got table)"},
            {"a forged hit", "Event.Queue('onShipHit'",
             "bad argument #1 to 'Queue' (event 'onShipHit' is raised by the game alone)"},
            {"a handler of a number", "handlers.game = 42",
             "handler 'game' must be a function or nil, got number"},
            {"running Event again", "package.reimport('Event')",
             "bad argument #1 to 'reimport' (module 'Event' is the game's own, which runs once)"},
            {"running GameEvents again", "package.reimport('modules.GameEvents')",
             "bad argument #1 to 'reimport' (module 'modules.GameEvents' is the game's own, which runs "
             "once)"},
            {"the game's cargo class", "Serializer:RegisterClass('CargoValue'",
             "bad argument #1 to 'RegisterClass' (the class 'CargoValue' is the game's own: a mod can't "
             "replace it)"},
        };
        for (const auto& t : tries)
            EXPECT_EQ(LogTextAfter(log, std::string("Mod: ") + t.what + ": "),
                      place + LineOf(module, t.line) + ": " + t.answer)
                << log;
        EXPECT_EQ(LogTextAfter(log, "Mod: a cargo of a number: "),
                  "bad argument #1 to 'Space.SpawnCargoNear' (table expected, got number)");
        EXPECT_EQ(LogTextAfter(log, "Mod: a nameless cargo: "),
                  "Space.SpawnCargoNear: the cargo value GetName failed: " + place +
                      LineOf(module, "error('nameless')") + ": nameless");
        for (const char* done : {"a comms line", "a handler", "saving views"})
            EXPECT_EQ(LogTextAfter(log, std::string("Mod: ") + done + ": "), "done") << done << "\n" << log;
        EXPECT_EQ(
            LogTextAfter(log, "Mod: saving the core texts: "),
            "The game cannot be saved: the scripts keep a function at BodyComponent.mine.texts.get, which "
            "a saved game cannot hold.");
        EXPECT_NE(log.find("Mod: own event delivered 7"), std::string::npos) << log;
    }
    // The refused save left the earlier one alone, and nothing beside it.
    const std::filesystem::path saves = home.Path() / "Corvane/savefiles";
    EXPECT_TRUE(std::filesystem::is_regular_file(saves / "views"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saves), {}), 1);

    // A fresh program loads the save the refused one left, the mod's
    // container in it labelled "Cargo", as its value names itself no more.
    std::filesystem::remove(home.Path() / "Corvane/output.txt");
    ProgramRun fresh(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(fresh.Wait(), 0) << fresh.Stderr();
    EXPECT_EQ(fresh.Stderr(), "Error: A cargo container's value GetName failed: " + place +
                                  LineOf(module, "error('nameless now')") +
                                  ": nameless now: it is labelled \"Cargo\"\n");
    const std::string log = fresh.UserFile("output.txt");
    EXPECT_EQ(LogTextAfter(log, "Mod: loading: "), "done") << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: loaded w "), "table Pulse laser, one copy true, rate 120") << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: loaded key "), "Mining laser key") << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: loaded state "), "Pulse laser, attempt 1, texts nil, cargo table ice")
        << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: the game's laser rate "), "120") << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: loaded container "), "Cargo") << log;
}
