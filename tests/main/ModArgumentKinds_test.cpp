// A mod that hands engine functions values of the wrong kinds: each is
// refused with a Lua error its pcall sees and the game runs on; the same
// call left unprotected ends the program with a message naming the mod's
// line.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// After the start of a game in orbit round Mars, in the interface's frames
// (wrapping the game's own handler, as a mod adds its screens): the calls
// under pcall in the first frame, the unprotected one 30 frames later.
const char* const KindsMod = R"(
local ui = require 'CvGui'
local function try(what, call, ...)
	local ok, err = pcall(call, ...)
	print('Mod: ' .. what .. (ok and ' taken' or ' refused: ' .. tostring(err)))
end
local white, v = Color(255, 255, 255, 255), Vector2(8, 8)
local handlers, frames = Engine.cvgui.handlers, 0
local game = handlers.game
handlers.game = function(...)
	game(...)
	if not Game.player then return end
	frames = frames + 1
	if frames == 1 then
		try('texture number', ui.Image, 5, v, v, v, white)
		try('texture null', ui.Image, debug.makenull(), v, v, v, white)
		try('window flags', ui.Begin, 'mod', true)
		Game.player:setprop('modmap', 0)
		Game.player.modmap = {a = 1}
		local key, value = pairs(Game.player.modmap)(Vector3(1, 2, 3))
		print('Mod: map step ' .. tostring(key) .. ' ' .. tostring(value))
	elseif frames == 30 then
		print('Mod: 30 frames after the refusals')
		ui.Image(Vector3(1, 2, 3), v, v, v, white)
	end
end
)";

// A faction definition of the mod, run as the galaxy loads.
const char* const KindsFaction = R"(
print('Mod faction: finaliser ' .. select(2, pcall(function() return Faction.__gc(5) end)))
print('Mod faction: method ' .. select(2, pcall(Faction.description, 5, 'x')))
)";

// The line of the mod's module that holds the text.
int ModLine(const std::string& module, const std::string& text) {
    const size_t at = module.find(text);
    return at == std::string::npos ? 0 : 1 + int(std::count(module.begin(), module.begin() + at, '\n'));
}

} // namespace

TEST(ModArgumentKinds, WrongKindsAreRefusedAndTheGameRunsOnUntilAnUnprotectedCall) {
    const std::string module = StartInOrbitModule("Mars") + KindsMod;
    const TestUserFolder home("kinds", module);
    ASSERT_FALSE(home.Path().empty());
    AddModFile(home, "kinds", "factions/kinds.lua", KindsFaction);
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 1) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    const std::pair<const char*, const char*> refusals[] = {
        {"Mod: texture number refused: ", "texture expected, got number"},
        {"Mod: texture null refused: ", "texture expected, got userdata"},
        {"Mod: window flags refused: ",
         "ImGuiWindowFlags expected (a table, string or integer), got boolean"},
        {"Mod faction: finaliser ", "attempt to call field '__gc' (a nil value)"},
        {"Mod faction: method ", "Faction expected, got number"},
        {"Mod: map step ", "a 1"},
    };
    for (const auto& [marker, expected] : refusals)
        EXPECT_NE(LogTextAfter(log, marker).find(expected), std::string::npos) << marker << "\n" << log;
    EXPECT_NE(log.find("Mod: 30 frames after the refusals"), std::string::npos) << log;
    const std::string line =
        "modules/kinds.lua:" + std::to_string(ModLine(module, "ui.Image(Vector3")) + ": ";
    EXPECT_NE(
        run.Stderr().find("Fatal: " + line + "bad argument #1 to 'Image' (texture expected, got userdata)"),
        std::string::npos)
        << run.Stderr();
}
