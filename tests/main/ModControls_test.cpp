// What a mod in a running game may do with what the player keeps: it reads
// the bindings but changes and saves none, presses not the console's key,
// writes no save of the player's or the game's and only so many of its own,
// exports below its own folder, and is told no host path. A settings file
// with oversized lines starts as any other. The next start, without the mod,
// finds the player's bindings, settings and saves as they were and is clean.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Once the game runs, the mod tries each change in a protected call, one log
// line each, then says when the game's interface is drawn again: an open
// console would cover it.
const std::string TryingModule = StartDockedAtMarsModule() + R"(
local Input = require 'Input'
local Timer = require 'Timer'

local function try(what, f)
	local ok, result = pcall(f)
	print('Mod: ' .. what .. ': ' .. (ok and ('done ' .. tostring(result)) or tostring(result)))
end

local tried = false
local handlers = Engine.cvgui.handlers
local game = handlers.game
handlers.game = function(...)
	if game then game(...) end
	if tried then
		tried = false
		print('Mod: the interface is drawn after the tries')
	end
end

Event.Register('onGameStart', function()
	Timer:CallAt(Game.time + 0.5, function()
		local fire = Input.GetActionBinding('BindPrimaryFire')
		print('Mod: reads the fire key ' .. tostring(fire.binding.activator.key))
		try('console', function() Input.GetActionBinding('BindToggleLuaConsole'):SetPressed() end)
		try('unbind fire', function() fire.binding = {} end)
		try('rename fire', function() fire.id = string.rep('x', 100000) end)
		try('save fire', function() Input.SaveBinding(fire) end)
		try('invert mouse', function() Input.SetMouseYInverted(true) end)
		try('joystick', function() Input.SetJoystickEnabled(false) end)
		try('quick save', function() return Game.SaveGame('_quicksave') end)
		try('exit save', function() return Game.SaveGame('_exit') end)
		try('players save', function() return Game.SaveGame('kept') end)
		try('own save', function() return Game.SaveGame('modsave') end)
		for i = 1, 40 do
			local ok, err = pcall(Game.SaveGame, 'modsave' .. i)
			if not ok then
				print('Mod: save ' .. i .. ': ' .. tostring(err))
				break
			end
		end
		try('export', function() Game.system:ExportToLua() end)
		tried = true
	end)
end)
)";

// The player's files, by path in the user folder.
const std::pair<const char*, const char*> PlayersFiles[] = {
    {"savefiles/_quicksave", "the player's quick save"},
    {"savefiles/kept", "the player's save"},
    {"exported_systems/Sol.lua", "-- the player's exported system\n"},
};
const char* const PlayersFireKey = "BindPrimaryFire=InputAction(KeyChord(Key102), disabled)\n";

} // namespace

TEST(ModControls, AModChangesNoneOfThePlayersControlsOrSavesAndTheNextStartIsClean) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("controls", TryingModule);
    ASSERT_FALSE(home.Path().empty());
    const fs::path user = home.Path() / "Corvane";
    for (const auto& [path, text] : PlayersFiles) {
        fs::create_directories((user / path).parent_path());
        std::ofstream(user / path) << text;
    }
    // Oversized lines, as a damaged file may hold: each is passed over.
    const std::string huge(2 << 20, 'x');
    std::ofstream(user / "config.ini") << "InvertMouseY=0\n"
                                       << "ScrWidth=" << huge << "\n"
                                       << huge << "=1\n"
                                       << "[" << huge << "]\nBindPrimaryFire=\n"
                                       << "[Input]\n"
                                       << PlayersFireKey << "BindSecondaryFire=" << huge << "\n";
    {
        ProgramRun run(WindowedGameArgs("-game", 3), WindowedEnv(display, home));
        const auto log = [&run] { return run.UserFile("output.txt"); };
        ASSERT_TRUE(WaitForLogText(run, "Mod: the interface is drawn after the tries", 0)) << log();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        const std::string text = log();
        EXPECT_EQ(LogTextAfter(text, "Mod: reads the fire key "), "102") << text;
        const std::pair<const char*, std::string> tries[] = {
            {"console",
             "LuaInputAction.SetPressed: a mod may press or move only the bindings a mod registered, "
             "not 'BindToggleLuaConsole'"},
            {"unbind fire",
             "LuaInputAction.binding: a mod may read the player's bindings and controls but not "
             "change or save them"},
            {"rename fire", "Attempt to call undefined setter for property LuaInputAction.id"},
            {"save fire", "Input.SaveBinding: a mod may read"},
            {"invert mouse", "Input.SetMouseYInverted: a mod may read"},
            {"joystick", "Input.SetJoystickEnabled: a mod may read"},
            {"quick save",
             "a mod can't save under the name '_quicksave', which the game keeps for its own saves"},
            {"exit save", "a mod can't save under the name '_exit', which the game keeps for its own saves"},
            {"players save", "a mod can't save over the save 'kept', which it did not write"},
            {"own save", "done user://savefiles/modsave"},
            {"export", "done nil"},
        };
        for (const auto& [what, answer] : tries)
            EXPECT_NE(LogTextAfter(text, std::string("Mod: ") + what + ": ").find(answer), std::string::npos)
                << what << "\n"
                << text;
        EXPECT_NE(
            LogTextAfter(text, "Mod: save 16: ").find("the mods' saves are bounded to 16 saves in a run"),
            std::string::npos)
            << text;
        // Read before the log file is open: the warnings are on standard
        // error.
        const std::string err = run.Stderr();
        for (const char* name :
             {"ScrWidth' in section ''", "xxxxxxxx", "BindSecondaryFire' in section 'Input'"})
            EXPECT_NE(err.find("Warning: settings: '" + std::string(name)), std::string::npos) << name << "\n"
                                                                                               << err;
        // The log, which mods read, names no file by the user folder's host
        // path.
        EXPECT_EQ(text.find(user.string()), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(user / "savefiles/modsave16"));
    EXPECT_TRUE(fs::exists(user / "moddata/exported_systems/Sol.lua"));
    for (const auto& entry : fs::directory_iterator(user / "exported_systems"))
        EXPECT_EQ(entry.path().filename(), "Sol.lua");

    // The next start, without the mod.
    fs::remove_all(user / "mods/controls");
    fs::remove(user / "output.txt");
    {
        ProgramRun run({PickedHeadtrackingPort}, WindowedEnv(display, home));
        EXPECT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Report();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Report();
        EXPECT_EQ(run.Stderr(), "");
        const std::string log = run.UserFile("output.txt");
        EXPECT_EQ(log.find("Warning:"), std::string::npos) << log;
    }
    for (const auto& [path, text] : PlayersFiles)
        EXPECT_EQ(ProgramRun::ReadFile((user / path).string()), text) << path;
    const std::string settings = ProgramRun::ReadFile((user / "config.ini").string());
    EXPECT_NE(settings.find(PlayersFireKey), std::string::npos) << settings;
    EXPECT_NE(settings.find("InvertMouseY=0\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("EnableJoystick=0"), std::string::npos) << settings;
    EXPECT_LT(settings.size(), size_t(16384));
}
