// A mod that calls the game from inside the game's own steps: an end asked
// for while the game ends belongs to that game, not to the next one; a jump
// its own check aborts does not happen; and a hand-made system the saves
// could not hold is refused where the mod defines it, while the deepest one
// they hold starts, saves and loads whole in a fresh program.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Two games round Mars. In the first, the mod asks for a jump to a system
// no sector has, then starts one to Barnard's Star whose check aborts it at
// its first call and answers true; six game seconds on (past the warm-up)
// it tells where the ship is and ends the game. Its handler of the game's
// end asks for an end again. The second game runs 10 frames, and the mod
// quits at the next main menu.
std::string CallsModule() {
    return R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local SystemPath = require 'SystemPath'

local games, frames = 0, 0
Event.Register('onEnterMainMenu', function()
	if games == 2 then
		Engine.Quit()
		return
	end
	games = games + 1
	Game.StartGame()" +
           SolBodyPath("Mars") + R"(, util.standardGameStartTime(), 'courier')
end)
Event.Register('onGameStart', function() frames = 0 end)
Event.Register('onGameEnd', function()
	print('Mod: game ' .. games .. ' ends after ' .. frames .. ' frames')
	Game.EndGame()
end)

)" + std::string(BarnardsStarFunction) +
           R"(
local checks, jumpedAt, abortedAt = 0, nil, nil
local function jump()
	print('Mod: no such system ' .. Game.player:InitiateHyperjumpTo(SystemPath.New(0, 0, 0, 99), 5, 100, {}))
	jumpedAt = Game.time
	print('Mod: jump ' .. Game.player:InitiateHyperjumpTo(barnard(), 5, 100, {}, function()
		checks = checks + 1
		if checks == 1 then
			Game.player:AbortHyperjump()
			abortedAt = Game.time
		end
		return true
	end))
end

local function tellWhere()
	print(string.format('Mod: after the abort: %s, %s, countdown %g, hyperspace %s, checks %d',
		tostring(Game.system and Game.system.name), Game.player.flightState,
		Game.player:GetHyperspaceCountdown(), tostring(Game.InHyperspace()), checks))
end

local handlers = Engine.cvgui.handlers
local game = handlers.game
handlers.game = function(...)
	game(...)
	frames = frames + 1
	if games == 2 then
		if frames == 10 then
			print('Mod: the next game runs 10 frames')
			Game.EndGame()
		end
	elseif frames == 1 then
		jump()
	elseif abortedAt and Game.time >= abortedAt + 6 then
		abortedAt = nil
		tellWhere()
		Game.EndGame()
	elseif not abortedAt and checks == 0 and Game.time > jumpedAt + 2 then
		print('Test failure: the jump\'s check was never called')
	end
end
)";
}

// A definition script of the mod: a system in sector (2, 2, 2) whose star
// has a planet, that planet one, and so on, `depth` planets in all. Each is
// small, and its orbit round the one before it well clear of it.
std::string DeepSystemScript(const std::string& name, int depth) {
    return R"(
local star = CustomSystemBody:new(')" +
           name + R"( Star', 'STAR_G'):radius(1):mass(1):temp(5800)
local top = {}
local level = top
for i = 1, )" +
           std::to_string(depth) + R"( do
	level[1] = CustomSystemBody:new(')" +
           name + R"( ' .. i, 'PLANET_TERRESTRIAL'):radius(0.01):mass(0.0001):temp(200)
		:semi_major_axis(i == 1 and 1 or 0.0002)
	level[2] = {}
	level = level[2]
end
CustomSystem:new(')" +
           name + R"(', {'STAR_G'}):bodies(star, top):add_to_sector(2, 2, 2, v(0.5, 0.5, 0.5))
)";
}

// Without the save "deep", starts a game at the deepest planet of the system
// Deep and saves it; with it, loads it and tells where the player is. Either
// way it tells whether the galaxy has the system Too Deep, then quits.
const char* const DeepModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local SystemPath = require 'SystemPath'

local function find(name)
	for i = 0, 30 do
		local ok, system = pcall(function() return SystemPath.New(2, 2, 2, i):GetStarSystem() end)
		if ok and system and system.name == name then return system end
	end
end

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	print('Mod: Too Deep in the galaxy: ' .. tostring(find('Too Deep') ~= nil))
	if Game.CanLoadGame('deep') then
		print('Mod: loading ' .. tostring(pcall(Game.LoadGame, 'deep')))
		return
	end
	for _, path in pairs(find('Deep'):GetBodyPaths()) do
		if path:GetSystemBody().name == 'Deep 63' then
			Game.StartGame(path, util.standardGameStartTime(), 'courier')
		end
	end
end)

Event.Register('onGameStart', function()
	if Game.paused then
		print(string.format('Mod: loaded in %s round %s, %d planets', Game.system.name,
			Game.player.frameBody:GetLabel(), #Space.GetBodies('Planet')))
	else
		local ok, err = pcall(Game.SaveGame, 'deep')
		print('Mod: saving ' .. (ok and 'done' or tostring(err)))
	end
	Engine.Quit()
end)
)";

} // namespace

TEST(ModGameCalls, AnAbortedJumpStaysAndAnEndAskedAtTheEndIsNotTheNextGames) {
    const TestUserFolder home("gamecalls", CallsModule());
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    // Two games and the galaxy made again between them: each step has a
    // deadline of its own, however slowly a loaded machine runs them.
    for (const char* step : {"Mod: after the abort: ", "Mod: game 2 ends after "})
        EXPECT_TRUE(run.WaitForUserFileText("output.txt", step)) << step;
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    const std::string log = run.UserFile("output.txt");
    const std::pair<const char*, const char*> told[] = {
        {"Mod: no such system ", "SAFETY_LOCKOUT"},
        {"Mod: jump ", "OK"},
        {"Mod: after the abort: ", "Sol, FLYING, countdown 0, hyperspace false, checks 1"},
        {"Mod: the next game runs ", "10 frames"},
        {"Mod: game 2 ends after ", "10 frames"},
    };
    for (const auto& [marker, text] : told)
        EXPECT_EQ(LogTextAfter(log, marker), text) << marker << "\n" << log;
}

TEST(ModGameCalls, ASystemDeeperThanSavesHoldIsRefusedWhereTheModDefinesIt) {
    const TestUserFolder home("deep", std::string("local Space = require 'Space'\n") + DeepModule);
    ASSERT_FALSE(home.Path().empty());
    AddModFile(home, "deep", "systems/deep.lua", DeepSystemScript("Deep", 63));
    const std::string deeper = DeepSystemScript("Too Deep", 64);
    AddModFile(home, "deep", "systems/deeper.lua", deeper);
    const size_t addLine =
        1 + std::count(deeper.begin(), deeper.begin() + deeper.find("CustomSystem:new"), '\n');
    const std::string line = "systems/deeper.lua:" + std::to_string(addLine);
    const std::string refusal =
        "Warning: Custom system definition systems/deeper.lua failed and is skipped: " + line +
        ": custom system Too Deep: its bodies orbit more than 63 levels below the "
        "primary, more than a saved game holds\nstack traceback:\n\t[C]: in function "
        "'bodies'\n\t" +
        line + ": in main chunk\n";
    {
        ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        EXPECT_EQ(run.Stderr(), refusal);
        const std::string log = run.UserFile("output.txt");
        EXPECT_EQ(LogTextAfter(log, "Mod: Too Deep in the galaxy: "), "false") << log;
        EXPECT_EQ(LogTextAfter(log, "Mod: saving "), "done") << log;
    }
    std::filesystem::remove(home.Path() / "Corvane/output.txt");
    ProgramRun fresh(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(fresh.Wait(), 0) << fresh.Stderr();
    EXPECT_EQ(fresh.Stderr(), refusal);
    const std::string log = fresh.UserFile("output.txt");
    EXPECT_EQ(LogTextAfter(log, "Mod: loading "), "true") << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: loaded in "), "Deep round Deep 63, 63 planets") << log;
}
