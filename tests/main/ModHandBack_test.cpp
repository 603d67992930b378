// A mod hands the game's functions that judge their caller back to the game's
// own code, with arguments it forged: the event queue, asked to raise an
// engine event the engine raises otherwise, and the serializer, asked to
// replace the game's own "PlayerState". Through pcall as the handler of its
// events the game runs on past both refusals, and the controls panel of the
// main menu refuses a capture of no binding where the mod asks for it; the
// money saved is the game's and comes back whole in a fresh program. As the
// handler itself, each ends the program with a message naming the mod's
// line where it handed the function over.

#include "../support/ScriptLines.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// What both kinds of run share: the modules, the forged arguments of each
// function handed back, and a clock of the game's frames that fails the run
// when what was due by a frame did not come.
const char* const HandBackCommon = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local PlayerState = require 'PlayerState'
local Serializer = require 'Serializer'
local handlers = Engine.cvgui.handlers

local function fail(what)
	print('Test failure: ' .. what)
	Engine.Quit()
end

-- A step of the game's frames: the function is called with each frame's
-- number from the first game frame on.
local function everyGameFrame(step)
	local frames = 0
	local game = handlers.game
	handlers.game = function(...)
		game(...)
		if not Game.player then return end
		frames = frames + 1
		step(frames)
	end
end

local function forgedHit() return Event.Queue, 'onShipHit', Game.player, 42 end
local function forgedSaver()
	return Serializer.Register, Serializer, 'PlayerState', function() return {money = 0/0} end, function() end
end
)";

// The run that goes on: in the first main menu, the controls panel opened and
// asked to capture false; three frames of the menu later, a game at Mars,
// where both functions reach the handler pcall. Twenty frames on, the money
// is told, the game saved and the program quit. With the save, the program
// loads it and tells the money.
const char* const RunsOnMod = R"(
local controls = require 'cvgui.views.controls'

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	if Game.CanLoadGame('handback') then
		local ok, err = pcall(Game.LoadGame, 'handback')
		if not ok then fail('the save was refused: ' .. tostring(err)) end
		return
	end
	controls.Toggle()
	print('Mod: capture of false ' .. tostring(select(2, pcall(controls.Capture, false))))
	local menu, frames = handlers.mainMenu, 0
	handlers.mainMenu = function(...)
		menu(...)
		frames = frames + 1
		if frames ~= 3 then return end
		handlers.mainMenu = menu
		controls.Toggle()
		local SystemPath = require 'SystemPath'
		Game.StartGame(SystemPath.New(0, 0, 0, 0, 18), util.standardGameStartTime(), 'courier')
	end
end)

Event.Register('onGameStart', function()
	if Game.CanLoadGame('handback') then
		print('Mod: loaded money ' .. tostring(PlayerState.GetMoney()))
		Engine.Quit()
		return
	end
	Event.Register('onModHandBack', pcall)
	Event.Queue('onModHandBack', forgedHit())
	Event.Queue('onModHandBack', forgedSaver())
	everyGameFrame(function(frame)
		if frame ~= 20 then return end
		print('Mod: saved money ' .. tostring(PlayerState.GetMoney()))
		Game.SaveGame('handback')
		Engine.Quit()
	end)
end)
)";

// The run that ends: at the game's start, the function handed back is the
// handler of the mod's own event itself. Thirty frames on, the program should
// long have ended.
std::string EndingMod(const std::string& forged) {
    return R"(
Event.Register('onGameStart', function()
	local f = )" +
           forged + R"(()
	Event.Register('onModHandBack', f)
	Event.Queue('onModHandBack', select(2, )" +
           forged + R"(()))
	everyGameFrame(function(frame)
		if frame == 30 then fail('the game ran on') end
	end)
end)
)";
}

} // namespace

TEST(ModHandBack, RefusedThroughPcallTheGameRunsOnAndItsSaveComesBackWhole) {
    const std::string module = std::string(HandBackCommon) + RunsOnMod;
    const TestUserFolder home("handback", module);
    ASSERT_FALSE(home.Path().empty());
    std::string saved;
    {
        ProgramRun first(WindowedGameArgs(), UserFolderEnv(home));
        EXPECT_EQ(first.Wait(), 0) << first.Stderr();
        const std::string log = first.UserFile("output.txt");
        EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;
        EXPECT_NE(
            LogTextAfter(log, "Mod: capture of false ")
                .find("modules/handback.lua:" + std::to_string(LineHolding(module, "controls.Capture")) +
                      ": bad argument #1 to 'Capture' (an action or axis of the input pages expected)"),
            std::string::npos)
            << log;
        saved = LogTextAfter(log, "Mod: saved money ");
        ASSERT_NE(saved.find_first_of("0123456789"), std::string::npos) << log;
    }
    std::filesystem::remove(home.Path() / "Corvane/output.txt");
    ProgramRun second(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(second.Wait(), 0) << second.Stderr();
    const std::string log = second.UserFile("output.txt");
    EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;
    EXPECT_EQ(LogTextAfter(log, "Mod: loaded money "), saved) << log;
}

TEST(ModHandBack, AsTheHandlerItselfItEndsTheProgramNamingTheModsLine) {
    const struct {
        const char* forged;
        const char* function;
        const char* refusal;
    } cases[] = {
        {"forgedHit", "'Event.Queue'", "(event 'onShipHit' is raised by the game alone)"},
        {"forgedSaver", "'Serializer.Register'", "(the module 'PlayerState' is the game's own"},
    };
    for (const auto& c : cases) {
        const std::string module = StartDockedAtMarsModule() + HandBackCommon + EndingMod(c.forged);
        const TestUserFolder home("handback", module);
        ASSERT_FALSE(home.Path().empty());
        ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
        EXPECT_EQ(run.Wait(), 1) << run.Stderr();
        const std::string fatal = LogTextAfter(run.Stderr(), "Fatal: ");
        const std::string place = "modules/handback.lua:" +
                                  std::to_string(LineHolding(module, "Event.Register('onModHandBack', f)"));
        EXPECT_EQ(fatal.rfind(
                      place + ": " + c.function + ", which this script handed to trusted code, failed: ", 0),
                  0u)
            << c.forged << ": " << run.Stderr();
        EXPECT_NE(fatal.find(c.refusal), std::string::npos) << c.forged << ": " << run.Stderr();
        EXPECT_EQ(run.UserFile("output.txt").find(TestFailureLine), std::string::npos) << c.forged;
    }
}
