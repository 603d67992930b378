// A mod that tries to change the tables the game's own scripts read while a
// game runs: every change is refused with its place and the table's name,
// the HUD is drawn, the game's events reach the game's handlers (and the
// mod's own), and the program ends as usual.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The mod, after the start of a game in orbit round Mars: each change is
// tried in a protected call, which logs what came of it.
const char* const SharingMod = R"(
local function try(what, change)
	local ok, err = pcall(change)
	print('Mod: ' .. what .. (ok and ' changed' or ' refused: ' .. tostring(err)))
end
local spied = 0
local function spy(...) spied = spied + 1 end
try('Game metatable', function() setmetatable(Game, { __index = function() return nil end }) end)
try('Game view', function() Game.CurrentView = function() return nil end end)
try('Game player', function() rawset(Game, 'player', false) end)
try('Event.Register', function() Event.Register = spy end)
try('interface text', function() require('CvGui').Text = function() end end)
try('ship method', function() package.core.Ship.GetHullPercent = function() return 0 end end)
try('vector method', function() rawset(Vector2, 'length', nil) end)
try('language text', function() require('Lang').GetResource('core').MODS = 'mine' end)
try('debug metatable', function() debug.setmetatable(Game, nil) end)
Event.Register('onModCheck', function(n)
	print('Mod: handler got ' .. tostring(n) .. ', spy saw ' .. spied .. ' registrations')
end)
)";

// One of the game's own modules in the test's program folder: at the game's
// start it registers a handler and queues its event (which a replaced
// Event.Register would have seen), and it ends the program once the world
// view has drawn 30 frames.
const char* const GameSideModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local handlers = Engine.cvgui.handlers
local frames = 0
Event.Register('onGameStart', function()
	Event.Register('onModCheck', function(n) print('Game: handler got ' .. tostring(n)) end)
	Event.Queue('onModCheck', 7)
	local world = handlers.WorldView
	handlers.WorldView = function(...)
		world(...)
		frames = frames + 1
		if frames == 30 then
			print('Game: world view drew 30 frames')
			Engine.Quit()
		end
	end
end)
)";

} // namespace

TEST(ModSharedTables, AModChangesNoTableTheGameReadsAndTheGameRunsOn) {
    const TestUserFolder home("sharing", StartInOrbitModule("Mars") + SharingMod);
    ASSERT_FALSE(home.Path().empty());
    std::ofstream(home.Path() / ProgramFolderName / "data/modules/gameside.lua")
        << HudTextProbeModule << GameSideModule;
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    const std::string log = run.UserFile("output.txt");
    const std::pair<const char*, const char*> refusals[] = {
        {"Game metatable", "Game"},   {"Game view", "Game"},
        {"Game player", "Game"},      {"Event.Register", "Event"},
        {"interface text", "CvGui"},  {"ship method", "Ship"},
        {"vector method", "Vector2"}, {"language text", "Lang.GetResource('core')"},
    };
    for (const auto& [what, table] : refusals) {
        const std::string said = LogTextAfter(log, std::string("Mod: ") + what + " ");
        EXPECT_EQ(said.rfind("refused: modules/sharing.lua:", 0), 0u) << what << ": " << said;
        EXPECT_NE(said.find(std::string("attempt to change shared table '") + table + "'"), std::string::npos)
            << what << ": " << said;
    }
    EXPECT_NE(LogTextAfter(log, "Mod: debug metatable ")
                  .find("attempt to access protected method or attribute from untrusted script blocked"),
              std::string::npos)
        << log;
    for (const char* line :
         {"HUD text: Hull: 100%", "Game: handler got 7", "Mod: handler got 7, spy saw 0 registrations",
          "Game: world view drew 30 frames"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}
