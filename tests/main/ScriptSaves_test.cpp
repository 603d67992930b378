// What a script meets when it hands the game numbers or save names the game
// could not keep, when a save does not fit under the file-size limit, and
// what a player meets when the scripts keep more than a saved game may
// hold: an error it can show, earlier saves left whole, and the program
// going on.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include "../support/DiskFull.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "core/Compression.h"

namespace {

// Saves the new game as "older", then hands the player's ship and the
// spawners numbers that are not finite and tries names that would be cut
// short, hidden or too long, and reports each answer. Then saves "older"
// again, adds COPIES times 64 KiB of letters to what the game saves and
// saves once more; reports both answers, that it still runs, and quits. The
// letters are 64 KiB of pseudo-random ones over and over, farther apart than
// compression looks back: it keeps most of their size.
const char* const ScriptSavesModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Serializer = require 'Serializer'
local Space = require 'Space'

local bulk = {}
Serializer:Register("SaveLimitTest", function() return bulk end, function() end)

local function try(what, f)
	local ok, err = pcall(f)
	print(string.format("Tried %s: %s", what, ok and "done" or tostring(err)))
end

local function refusals()
	local player = Game.player
	local mars
	for _, body in ipairs(Space.GetBodies('Planet')) do
		if body:GetLabel() == 'Mars' then mars = body end
	end
	try("saving older", function() Game.SaveGame("older") end)
	try("a velocity", function() player:SetVelocity(Vector3(0/0, 0, 0)) end)
	try("a spin", function() player:SetAngVelocity(Vector3(0, math.huge, 0)) end)
	try("a spawn", function() Space.SpawnShipNear('courier', player, 1, 1e300) end)
	try("a landing", function() Space.SpawnShipLanded('courier', mars, 0/0, 0) end)
	try("a landing's longitude", function() Space.SpawnShipLanded('courier', mars, 0, -1e300) end)
	try("saving a cut name", function() Game.SaveGame("older\0cut") end)
	try("saving a leftover's name", function() Game.SaveGame("older.tmp-Ab12Cd") end)
	try("saving the longest name", function() Game.SaveGame(string.rep("n", 255)) end)
	print("Can load the cut name: " .. tostring(Game.CanLoadGame("older\0cut")))
	local lengths = {}
	for _, save in ipairs(Game.ListSaves()) do
		lengths[#lengths + 1] = #save.name
	end
	print("Listed saves of " .. table.concat(lengths, ", ") .. " bytes")
end

local function pastTheLimit()
	local ok, err = pcall(Game.SaveGame, "older")
	print("First save: " .. (ok and "done" or tostring(err)))
	local letters, x = {}, 12345
	for i = 1, 65536 do
		x = x * 16807 % 2147483647
		letters[i] = string.char(33 + math.floor(x / 65536) % 94)
	end
	bulk.text = string.rep(table.concat(letters), COPIES)
	ok, err = pcall(Game.SaveGame, "older")
	print("Second save: " .. (ok and "done" or tostring(err)))
	print("Still running")
end

Event.Register('onGameStart', function()
	refusals()
	pastTheLimit()
	Engine.Quit()
end)
)";

// Without a save "quicksave", in the game that -startat starts: saves it,
// then keeps 130 MB of notes in the player's ship, more than a saved game
// may hold, for the player to try the game menu's Save. With the save, at
// the main menu: loads it, tells what the loaded ship keeps, and quits.
// Tells each save as it begins; its errors pass on as the game gave them.
const char* const BoundsModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'

local save = Game.SaveGame
Game.SaveGame = function(...)
	print('Bounds: saving')
	local ok, err = pcall(save, ...)
	if not ok then error(err, 0) end
end

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	local ok, err = pcall(Game.LoadGame, 'quicksave')
	if not ok then
		print('Test failure: the earlier save was refused: ' .. tostring(err))
		Engine.Quit()
	end
end)

Event.Register('onGameStart', function()
	if Game.paused then
		print('Bounds: loaded, notes ' .. tostring(Game.player:GetComponent('notes')))
		Engine.Quit()
		return
	end
	started = true
	local ok, err = pcall(Game.SaveGame, 'quicksave')
	print('Bounds: first save ' .. (ok and 'done' or tostring(err)))
	Game.player:SetComponent('notes', { text = string.rep(string.rep('x', 2^20), 130) })
	print('Bounds: notes kept')
end)
)";

// A module whose save yields, as if the save ran in a coroutine of its own;
// the game's start saves at once.
const char* const YieldingModule = R"(
local Game = require 'Game'
require('Serializer'):Register('Yielder', function()
	coroutine.yield()
end, function() end)
require('Event').Register('onGameStart', function() Game.SaveGame('yielded') end)
)";

// The text after the first occurrence of the marker up to the line's end.
std::string LineAfter(const std::string& log, const std::string& marker) {
    const size_t at = log.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return log.substr(start, log.find('\n', start) - start);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names of the files in the folder.
std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// Under a file-size limit (as `ulimit -f` sets, its signal left to end the
// program) that the game's saves fit under until the module adds its bulk:
// the save past the limit fails with the game's message, leaves no
// temporary file and the first save whole, and the program runs on to its
// normal end.
TEST(ScriptSaves, NumbersNamesAndSizesTheGameCannotKeepAreRefused) {
    constexpr size_t limit = 4 << 20;
    std::string module = ScriptSavesModule;
    module.replace(module.find("COPIES)"), 6, std::to_string(2 * limit / 65536));
    const TestUserFolder home("refusals", module);
    ASSERT_FALSE(home.Path().empty());
    std::optional<ProgramRun> run;
    {
        const DiskFull disk(limit, DiskFull::Signal::Default);
        run.emplace(WindowedGameArgs("-startat"), UserFolderEnv(home));
    }
    EXPECT_EQ(run->Wait(), 0) << run->Stderr();
    const std::string log = run->UserFile("output.txt");
    const std::string invalidName = "That is not a valid name for a saved game.";
    const struct {
        const char* what;
        std::string answer;
    } tries[] = {
        {"saving older", "done"},
        {"a velocity", "bad argument #1 to 'SetVelocity' (velocity must be finite)"},
        {"a spin", "bad argument #1 to 'SetAngVelocity' (angular velocity must be finite)"},
        {"a spawn", "bad argument #4 to 'SpawnShipNear' (max_dist must be finite)"},
        {"a landing", "bad argument #3 to 'SpawnShipLanded' (latitude must be finite)"},
        {"a landing's longitude", "bad argument #4 to 'SpawnShipLanded' (longitude must be finite)"},
        {"saving a cut name",
         "A saved game's name can't hold the character U+0000, which a file's name can't."},
        {"saving a leftover's name", invalidName},
        {"saving the longest name", "done"},
    };
    for (const auto& t : tries) {
        const std::string answer = LineAfter(log, std::string("Tried ") + t.what + ": ");
        EXPECT_TRUE(EndsWith(answer, t.answer)) << t.what << ": " << answer << "\n" << log;
    }
    EXPECT_EQ(LineAfter(log, "Can load the cut name: "), "false") << log;
    EXPECT_EQ(LineAfter(log, "Listed saves of "), "255, 5 bytes") << log;
    EXPECT_EQ(LineAfter(log, "First save: "), "done") << log;
    EXPECT_TRUE(EndsWith(LineAfter(log, "Second save: "), "Could not write the saved game.")) << log;
    EXPECT_NE(log.find("Still running\n"), std::string::npos) << log;
    // Only the two saves, "older" whole as the last save that fitted wrote
    // it.
    const std::filesystem::path saves = home.Path() / "Corvane/savefiles";
    EXPECT_EQ(FileNames(saves), (std::set<std::string>{"older", std::string(255, 'n')}));
    const std::string older = ProgramRun::ReadFile((saves / "older").string());
    EXPECT_LT(older.size(), limit);
    EXPECT_NO_THROW(gzip::DecompressGZip(older.data(), older.size()));
}

// A yield the engine's call can't take ends the program naming the mod's
// line, as every other script error does, and writes no save.
TEST(ScriptSaves, AYieldInASaveEndsTheProgramNamingItsLine) {
    const TestUserFolder home("yielder", YieldingModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs("-startat"), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 1) << run.Stderr();
    EXPECT_NE(run.Stderr().find("Fatal: modules/yielder.lua:4: attempt to yield from outside a coroutine\n"),
              std::string::npos)
        << run.Stderr();
    EXPECT_EQ(FileNames(home.Path() / "Corvane/savefiles"), std::set<std::string>{});
}

// A script keeps more in the player's ship than a saved game may hold (a
// text of 130 MB, past the 128 MB a load takes): the game menu's Save tells
// the player why the game cannot be saved and leaves the earlier save of the
// name whole with nothing beside it, and a fresh program loads that save.
TEST(ScriptSaves, ASaveNoLoadWouldTakeIsRefusedAndTheEarlierOneLoads) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("savebounds", std::string(HudTextProbeModule) + BoundsModule,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);
    const std::filesystem::path saves = home.Path() / "Corvane/savefiles";
    std::string earlier;
    {
        ProgramRun run(WindowedGameArgs("-startat"), env);
        const auto log = [&run] { return run.UserFile("output.txt"); };
        ASSERT_TRUE(WaitForLogText(run, "Bounds: notes kept", 0)) << log();
        ASSERT_EQ(LineAfter(log(), "Bounds: first save "), "done") << log();
        earlier = ProgramRun::ReadFile((saves / "quicksave").string());
        const size_t menu = LogSize(run);
        ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
        ASSERT_TRUE(ClickWidget(display, run, "Save", menu)) << log();
        ASSERT_TRUE(WaitForLogText(run, "Bounds: saving", menu)) << log();
        // The menu shows its answer in the frame of the click.
        const size_t saving = log().find("Bounds: saving", menu);
        EXPECT_TRUE(WaitForLogText(run,
                                   "HUD text: The game cannot be saved: it would take more than 128 MB, "
                                   "more than a saved game can hold.\n",
                                   saving, Due{.frames = 30}))
            << log();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    }
    EXPECT_EQ(FileNames(saves), std::set<std::string>{"quicksave"});
    EXPECT_TRUE(ProgramRun::ReadFile((saves / "quicksave").string()) == earlier)
        << "the earlier save was replaced";

    // The second run's log alone answers what follows.
    std::filesystem::remove(home.Path() / "Corvane/output.txt");
    ProgramRun fresh(WindowedGameArgs(), env);
    EXPECT_EQ(fresh.Wait(), 0) << fresh.Stderr();
    const std::string log = fresh.UserFile("output.txt");
    EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;
    EXPECT_EQ(LineAfter(log, "Bounds: loaded, notes "), "nil") << log;
}
