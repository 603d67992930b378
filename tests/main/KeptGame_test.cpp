// A game that can't be saved as it stands could not be given back should a
// save loaded in its place be refused: the switch to another save is refused
// at once, telling why, and the game goes on as it was. In hyperspace the
// player clicks a damaged save in the game menu's list; a mod whose saved
// state holds a function switches round Phobos; a mod's jump that counts
// down with its check refuses the save and the switch, and its check goes
// on to stop the jump.

#include "DamagedSave.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

// A game round Phobos that saves itself as "good" at its first frame, and
// from the frame the test put the damaged "hold" beside it on runs the
// test's step `tries` once, then `watch` every frame. Prints what it did
// with the marker "Kept: ".
std::string KeptGameModule(const std::string& tries, const std::string& watch) {
    return StartInOrbitModule("Phobos") + R"(
local Serializer = require 'Serializer'
local SystemPath = require 'SystemPath'
local handlers = Engine.cvgui.handlers

local function tell(what, ok, answer)
	print('Kept: ' .. what .. ' ' .. tostring(ok) .. ' ' .. tostring(answer))
end

)" + std::string(BarnardsStarFunction) +
           R"(
local state, frames = 'saving', 0
local tries = function()
)" + tries +
           R"(
end
local watch = function()
)" + watch +
           R"(
end

local game = handlers.game
handlers.game = function(...)
	game(...)
	if not Game.player then return end
	frames = frames + 1
	if state == 'saving' then
		tell('saved good', pcall(Game.SaveGame, 'good'))
		state = 'waiting'
	elseif state == 'waiting' and Game.CanLoadGame('hold') then
		tries()
		state = 'watching'
	elseif state == 'watching' then
		watch()
	end
end
)";
}

// The game's save folder in a user folder.
std::filesystem::path SaveFolder(const TestUserFolder& home) {
    return home.Path() / "Corvane/savefiles";
}

// Once the module saved "good", puts "hold" beside it.
bool PlaceDamagedSave(const ProgramRun& run, const TestUserFolder& home) {
    if (!WaitForLogText(run, "Kept: saved good true", 0))
        return false;
    const std::string good = ProgramRun::ReadFile((SaveFolder(home) / "good").string());
    return !good.empty() && PlaceHoldPastItsSize(SaveFolder(home), good, "hold");
}

// What the player is told of a switch refused as the game in progress can't
// be kept (the language's text up to its reason).
const char* const CantKeepText =
    "This saved game was not loaded: the game in progress could not be kept to go on with should the save "
    "be refused.";

// A wait's bound that also ends it once the game in progress ended past the
// log's first `from` bytes: a game that ended draws no frames to count.
Due FramesOfThisGame(const ProgramRun& run, size_t from, int frames) {
    return Due{.frames = frames, .gone = [&run, from] {
                   return run.UserFile("output.txt").find("GameLoop::End()", from) != std::string::npos;
               }};
}

} // namespace

// In hyperspace (a jump of a billion seconds, some thousands of frames at
// its rate) the player opens the game menu's list of saves and clicks the
// damaged save: the switch is refused there, telling why, and the game
// plays on in hyperspace, never ended.
TEST(KeptGame, InHyperspaceTheSwitchIsRefusedAndTheGamePlaysOn) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // Among the game's modules: it watches the texts the list draws.
    const std::string module = KeptGameModule(R"(
	tell('jump', true, Game.player:InitiateHyperjumpTo(barnard(), 1, 1e9, {}))
)",
                                              R"(
	if Game.InHyperspace() and frames % 10 == 0 then print('Kept: in hyperspace at frame ' .. frames) end
)") + R"(
local ui = require 'CvGui'
for _, name in ipairs({ 'Text', 'TextWrapped' }) do
	local draw = ui[name]
	ui[name] = function(text, ...)
		if type(text) == 'string' and text:find('could not be kept', 1, true) then
			print('Kept: told ' .. text)
		end
		return draw(text, ...)
	end
end
)";
    const TestUserFolder home("keptinhyperspace", module, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(PlaceDamagedSave(run, home)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Kept: jump true OK", 0)) << log();
    const size_t jumped = LogSize(run);
    ASSERT_TRUE(WaitForLogText(run, "Kept: in hyperspace at frame ", jumped, Due{.frames = 120})) << log();

    const size_t menu = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Load", menu)) << log();
    ASSERT_TRUE(ClickWidget(display, run, "hold##load", menu)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Kept: told ", menu, FramesOfThisGame(run, menu, 60))) << log();
    EXPECT_EQ(LogTextAfter(log().substr(menu), "Kept: told ").rfind(CantKeepText, 0), 0u) << log();
    EXPECT_NE(log().find("The game in progress can't be kept while 'hold' loads, which is not loaded: "
                         "You cannot save the game while in hyperspace.",
                         menu),
              std::string::npos)
        << log();
    // The game plays on in hyperspace.
    const size_t told = LogSize(run);
    ASSERT_TRUE(WaitForLogText(run, "Kept: in hyperspace at frame ", told, FramesOfThisGame(run, told, 60)))
        << log();
    EXPECT_EQ(log().find("GameLoop::End()", menu), std::string::npos) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

// A mod whose saved state holds a function from some moment on switches to
// the damaged save round Phobos: every save is refused naming the function,
// and so is the switch, and the game goes on.
TEST(KeptGame, AModsUnsavableStateRefusesTheSwitchAndTheGamePlaysOn) {
    const std::string module = KeptGameModule(R"(
	Serializer:Register('KeptFunction', function() return { cb = function() end } end, function() end)
	tell('save', pcall(Game.SaveGame, 'later'))
	tell('switch', pcall(Game.SwitchToSave, 'hold'))
)",
                                              R"(
	if frames % 10 == 0 then print('Kept: playing on round ' .. Game.player.frameBody:GetLabel()) end
)");
    const TestUserFolder home("keptfunction", module);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(PlaceDamagedSave(run, home)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Kept: switch ", 0)) << log();
    const std::string saved = LogTextAfter(log(), "Kept: save ");
    EXPECT_EQ(saved.rfind("false ", 0), 0u) << saved;
    EXPECT_NE(saved.find("a function at .KeptFunction.cb"), std::string::npos) << saved;
    const std::string switched = LogTextAfter(log(), "Kept: switch ");
    ASSERT_EQ(switched.rfind("false ", 0), 0u) << log();
    EXPECT_NE(switched.find(CantKeepText), std::string::npos) << switched;
    EXPECT_NE(switched.find("a function at .KeptFunction.cb"), std::string::npos) << switched;

    const size_t from = LogSize(run);
    ASSERT_TRUE(WaitForLogText(run, "Kept: playing on round Phobos", from, FramesOfThisGame(run, from, 60)))
        << log();
    EXPECT_EQ(log().find("GameLoop::End()"), std::string::npos) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

// A mod starts the player's jump to Barnard's Star with a check that lets it
// count down for two seconds of its four: saving during the countdown is
// refused, naming the check, and so is the switch to the damaged save; the
// check runs on and stops the jump, and the player stays in Sol.
TEST(KeptGame, AJumpsCheckRefusesTheSaveAndStopsTheJumpItWasStartedWith) {
    const std::string module = KeptGameModule(R"(
	local refuseFrom = Game.time + 2
	check = { calls = 0, started = Game.time }
	tell('jump', true, Game.player:InitiateHyperjumpTo(barnard(), 4, 10, {}, function()
		check.calls = check.calls + 1
		return Game.time < refuseFrom
	end))
	tell('save', pcall(Game.SaveGame, 'countdown'))
	tell('switch', pcall(Game.SwitchToSave, 'hold'))
	check.atSwitch = check.calls
)",
                                              R"(
	if Game.time > check.started + 8 and not check.told then
		check.told = true
		print(string.format('Kept: in %s at %.1f s after %d checks, %d since the switch, countdown %s',
			Game.system and Game.system.name or 'hyperspace', Game.time - check.started, check.calls,
			check.calls - check.atSwitch, tostring(Game.player:IsHyperspaceActive())))
	end
)");
    const TestUserFolder home("keptcheck", "check = {}\n" + module);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(PlaceDamagedSave(run, home)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Kept: switch ", 0)) << log();
    EXPECT_EQ(LogTextAfter(log(), "Kept: jump "), "true OK") << log();
    const std::string saved = LogTextAfter(log(), "Kept: save ");
    ASSERT_EQ(saved.rfind("false ", 0), 0u) << log();
    EXPECT_NE(saved.find("a function at the hyperjump check of "), std::string::npos) << saved;
    const std::string switched = LogTextAfter(log(), "Kept: switch ");
    ASSERT_EQ(switched.rfind("false ", 0), 0u) << log();
    EXPECT_NE(switched.find(CantKeepText), std::string::npos) << switched;
    EXPECT_NE(switched.find("the hyperjump check of "), std::string::npos) << switched;

    const size_t from = LogSize(run);
    ASSERT_TRUE(WaitForLogText(run, "Kept: in ", 0, Due{.gameSeconds = 30}, from)) << log();
    const std::string after = LogTextAfter(log(), "Kept: in ");
    EXPECT_EQ(after.rfind("Sol at ", 0), 0u) << after;
    EXPECT_NE(after.find(" since the switch, countdown false"), std::string::npos) << after;
    EXPECT_EQ(after.find(", 0 since the switch"), std::string::npos) << after;
    EXPECT_EQ(log().find("GameLoop::End()", from), std::string::npos) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
