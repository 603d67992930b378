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

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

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
    "This saved game was not loaded, so that the game you are playing is not lost should the save turn out "
    "damaged: your game can't be saved just now.";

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
		if type(text) == 'string' and text:find('your game can\'t be saved just now', 1, true) then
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

namespace {

// A game made unlike a new one (money, guns, cargo, hyperdrive, scoop and a
// module's saved state), put by turns in each case's state; there a click
// on the damaged "hold" and then on the cut file "cut" in the game menu's
// list is refused, and the module saves the game just before each switch is
// asked ("before-<n>") and just after its refusal ("after-<n>"): from the
// given back game's start, or at once for a file refused as it is read.
// Both saves stand at one game time, as no step runs between them: they
// must be the same whole. Prints what it did with the marker "Kept: ".
std::string UnchangedGameModule(const std::string& start, const std::vector<std::string>& cases) {
    std::string names;
    for (const std::string& name : cases)
        names += "'" + name + "', ";
    return start + R"(
local PlayerState = require 'PlayerState'
local Serializer = require 'Serializer'
local SystemPath = require 'SystemPath'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers
)" + std::string(BarnardsStarFunction) +
           R"(
local cases = { )" +
           names +
           R"( }
local kept = { note = 'kept with the game', count = 0 }
Serializer:Register('KeptState', function() return kept end, function(data) kept = data or kept end)

local function tell(...) print('Kept: ' .. string.format(...)) end

-- Unlike a new game in all that a new game's set-up gives.
local function makeUnlikeNew()
	local player = Game.player
	PlayerState.SetMoney(2222)
	Weapons.FitGuns(player, Weapons.beam_laser)
	player:SetComponent('cargo', { metal_ore = 5 })
	player:setprop('usedCargo', 5)
	player:setprop('hyperclass_cap', 2)
	player:setprop('cargo_scoop_cap', 0)
	kept.count = 7
end

local arrived = false
Event.Register('onEnterSystem', function(ship) if ship == Game.player then arrived = true end end)

local function enter(name)
	if name == '10x' then
		Game.SetTimeAcceleration('10x', true)
	elseif name == 'paused' then
		Game.SetTimeAcceleration('paused')
	elseif name == 'jump' then
		Game.SetTimeAcceleration('10x', true)
		tell('jump %s', tostring(Game.player:InitiateHyperjumpTo(barnard(), 1, 10, {})))
	end
end

local function holds(name)
	if name == 'paused' then return Game.paused end
	if name == 'docked' then return Game.player:IsDocked() end
	if name == 'jump' then
		if not arrived then return false end
		if Game.GetRequestedTimeAcceleration() ~= '10x' then Game.SetTimeAcceleration('10x', true) end
	end
	return Game.GetTimeAcceleration() == '10x'
end

local case, step, asked, pending = 0, 'start', 0, nil
local switch = Game.SwitchToSave
Game.SwitchToSave = function(name)
	asked = asked + 1
	local n = asked
	Game.SaveGame('before-' .. n)
	local ok, err = pcall(switch, name)
	if ok then
		pending = n
		return
	end
	Game.SaveGame('after-' .. n)
	tell('compare %d %s', n, cases[case])
	if n % 2 == 0 then step = 'next' end
	error(err, 0)
end

-- Runs after the game's own handlers of a game's start, which the module's
-- first frame registers.
local function afterStart()
	if not pending then return end
	Game.SaveGame('after-' .. pending)
	tell('compare %d %s', pending, cases[case])
	pending = nil
end

local game = handlers.game
handlers.game = function(...)
	game(...)
	if not Game.player then return end
	if step == 'start' then
		Event.Register('onGameStart', afterStart)
		makeUnlikeNew()
		tell('saved good %s', tostring(pcall(Game.SaveGame, 'good')))
		step = 'next'
	end
	if step == 'next' then
		case = case + 1
		if not cases[case] then
			tell('done')
			step = 'done'
			return
		end
		enter(cases[case])
		step = 'entering'
	end
	if step == 'entering' and holds(cases[case]) then
		tell('ready %s', cases[case])
		step = 'ready'
	end
end
)";
}

// The document of a save in the folder.
nlohmann::json KeptSaveDocument(const std::filesystem::path& file) {
    const std::string gz = ProgramRun::ReadFile(file.string());
    if (gz.empty())
        return nullptr;
    return nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
}

// A script table's entries are saved as key, value, key, value... in the
// order the table holds them, which a table built again may not keep: they
// are put in the order of their keys.
void SortTableEntries(nlohmann::json& value) {
    if (value.is_array()) {
        for (nlohmann::json& item : value)
            SortTableEntries(item);
        return;
    }
    if (!value.is_object())
        return;
    for (auto& [key, item] : value.items())
        SortTableEntries(item);
    auto table = value.find("table");
    if (table == value.end() || !table->is_array() || table->size() % 2 != 0)
        return;
    std::vector<std::pair<std::string, nlohmann::json>> entries;
    for (size_t i = 0; i < table->size(); i += 2)
        entries.emplace_back((*table)[i].dump(), nlohmann::json::array({(*table)[i], (*table)[i + 1]}));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json sorted = nlohmann::json::array();
    for (const auto& [key, entry] : entries) {
        sorted.push_back(entry[0]);
        sorted.push_back(entry[1]);
    }
    *table = std::move(sorted);
}

// The scripts' tables are saved under references, their addresses at the
// save: a game built again holds them at other addresses. Each reference
// becomes the order in which it first appears.
void NumberReferences(nlohmann::json& value, std::map<nlohmann::json, size_t>& seen) {
    if (value.is_array()) {
        for (nlohmann::json& item : value)
            NumberReferences(item, seen);
        return;
    }
    if (!value.is_object())
        return;
    for (auto& [key, item] : value.items()) {
        if (key == "ref")
            item = seen.emplace(item, seen.size()).first->second;
        else
            NumberReferences(item, seen);
    }
}

// The saves made before and after the n-th refused switch are the same whole
// but for the real time played and where the scripts' tables lie.
void ExpectGameUnchanged(const std::filesystem::path& folder, int n, const std::string& what) {
    nlohmann::json before = KeptSaveDocument(folder / ("before-" + std::to_string(n)));
    nlohmann::json after = KeptSaveDocument(folder / ("after-" + std::to_string(n)));
    ASSERT_TRUE(before.is_object()) << what;
    ASSERT_TRUE(after.is_object()) << what;
    for (nlohmann::json* document : {&before, &after}) {
        (*document)["game_info"].erase("duration");
        // What the last draw made of a body's reach: a surface port's grows
        // to its city's once the city is first drawn, which the given back
        // game has yet to do.
        for (nlohmann::json& body : (*document)["space"]["bodies"])
            if (body.contains("body") && body["body"].is_object())
                body["body"].erase("clip_radius");
        SortTableEntries(*document);
        std::map<nlohmann::json, size_t> seen;
        NumberReferences(*document, seen);
    }
    EXPECT_EQ(before["game_info"]["credits"], 2222) << what;
    EXPECT_TRUE(before == after) << what << " changed the game: "
                                 << nlohmann::json::diff(before, after).dump().substr(0, 3000);
}

// Puts the damaged saves at the head of the list, newest: "hold" and the
// first half of "good" as "cut".
bool PlaceHeadingDamagedSaves(const std::filesystem::path& folder, const std::string& good) {
    if (!PlaceHoldPastItsSize(folder, good, "hold"))
        return false;
    std::ofstream(folder / "cut", std::ios::binary).write(good.data(), std::streamsize(good.size() / 2));
    const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    std::error_code error;
    std::filesystem::last_write_time(folder / "hold", later + std::chrono::minutes(1), error);
    std::filesystem::last_write_time(folder / "cut", later, error);
    return !error;
}

struct UnchangedCase {
    const char* name;
    std::string start;
    std::vector<std::string> states;
};

} // namespace

// A game unlike a new one, in each state a player may leave it in (running
// at 10x, paused, just out of a jump, docked), refuses a save that only
// building its game finds damaged, and a cut file, from the game menu's
// list: the game goes on as it was, every value of it kept, and a new
// game's set-up never touches it.
TEST(KeptGame, ARefusedLoadLeavesEveryValueOfTheGameAsItWas) {
    const UnchangedCase cases[] = {
        {"in orbit", StartInOrbitModule("Phobos"), {"10x", "paused", "jump"}},
        {"at Mars", StartDockedAtMarsModule(), {"docked"}},
    };
    for (const UnchangedCase& program : cases) {
        SCOPED_TRACE(program.name);
        const OwnDisplay display;
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
        const TestUserFolder home(std::string("unchanged") + (program.states.size() > 1 ? "orbit" : "docked"),
                                  UnchangedGameModule(program.start, program.states), ModuleSource::Game);
        ASSERT_FALSE(home.Path().empty());
        ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
        auto log = [&run] { return run.UserFile("output.txt"); };
        ASSERT_TRUE(WaitForLogText(run, "Kept: saved good true", 0)) << log();
        const std::string good = ProgramRun::ReadFile((SaveFolder(home) / "good").string());
        ASSERT_TRUE(PlaceHeadingDamagedSaves(SaveFolder(home), good)) << log();

        // The list shows from the menu's Load, and stays open: the given
        // back game has it open again, its rows where they were.
        const size_t shown = LogSize(run);
        ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
        ASSERT_TRUE(ClickWidget(display, run, "Load", shown)) << log();
        int asked = 0;
        for (const std::string& state : program.states) {
            SCOPED_TRACE(state);
            ASSERT_TRUE(WaitForLogText(run, "Kept: ready " + state, 0)) << log();
            for (const char* save : {"hold##load", "cut##load"}) {
                const std::string compared = "Kept: compare " + std::to_string(++asked) + " " + state;
                ASSERT_TRUE(ClickWidget(display, run, save, shown)) << log();
                ASSERT_TRUE(WaitForLogText(run, compared, shown)) << log();
                ExpectGameUnchanged(SaveFolder(home), asked, state + ", " + save);
            }
        }
        ASSERT_TRUE(WaitForLogText(run, "Kept: done", 0)) << log();
        EXPECT_NE(log().find("The game in progress goes on"), std::string::npos) << log();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    }
}
