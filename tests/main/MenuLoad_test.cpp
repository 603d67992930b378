// The main menu's Load resumes a saved game, in a real window: a first run
// starts a game and saves it under short names and names longer than the
// list (up to 255 bytes, the longest a save name can be), a second one lists
// them and loads one from the menu. Every row is whole inside the list, in
// the main menu and the game's menu, at the smallest window and at
// 1280x720: a name too long for its button is shortened there and shown
// whole under the pointer, its summary under it. A save damaged in between
// is refused and leaves the menu as it was.

#include "CutItemProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

// Names wider than any list: a sentence, 255 bytes of the widest letter
// without a space, and 255 bytes of two-byte letters.
const std::string SentenceName =
    "Courier run round Sol and back, the first evening flight of the courier before "
    "the storm came in over Tharsis";
const std::string WideName(255, 'W');
const std::string CyrillicName =
    "Вечерний полёт курьера вокруг Марса и обратно, вечерний полёт курьера вокруг "
    "Марса и обратно, и ещё ночной полёт курьера к Фобосу и Деймосу!";
// Saved in this order before "resume": the last one's row comes right
// under that newest save's.
const std::string LongNames[] = {SentenceName, WideName, CyrillicName};
// With "resume" and "Courier run round Sol and back".
constexpr int SaveCount = 5;

// A mod that marks a new game, saves it under a longer name, under the long
// names and, last, as "resume"; in a loaded game (which starts paused) it
// tells what it found. In the list of saves it reports how many summaries it
// drew, once that many were drawn in three frames running, and each long
// name drawn whole as text (under the pointer); a shortened name's button
// under the pointer for 30 frames without its name shown whole is a failure.
std::string LoadCheckModule() {
    std::string names;
    for (const std::string& name : LongNames)
        names += "[==[" + name + "]==], ";
    return R"(
local Character = require 'Character'
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

local longNames = { )" +
           names + R"( }
local isLong = {}
for _, name in ipairs(longNames) do isLong[name] = true end

-- The summaries drawn in this frame, and in how many frames running the
-- same number of them was drawn. A long name is reported when it is drawn
-- whole after a frame without it.
local frame, previous, drawn, counted, frames = nil, nil, 0, nil, 0
local wholeNow, wholeBefore = {}, {}
-- Whether a shortened name's button is under the pointer in this frame, and
-- in how many frames running one was without its name drawn whole.
local hovered, unexplained = false, 0
local function enterFrame()
	local now = ui.GetTime()
	if now == frame then return end
	if frame then
		frames = drawn == counted and frames + 1 or 1
		counted = drawn
		if frames == 3 and drawn > 0 then print("Summaries drawn: " .. drawn) end
		unexplained = (hovered and not next(wholeNow)) and unexplained + 1 or 0
		if unexplained == 30 then print("Test failure: a shortened name is not shown whole under the pointer") end
	end
	frame, previous, drawn, hovered = now, frame, 0, false
	wholeNow, wholeBefore = {}, wholeNow
end
for _, name in ipairs({ "Text", "TextWrapped" }) do
	local draw = ui[name]
	ui[name] = function(text, ...)
		enterFrame()
		local result = draw(text, ...)
		if text:find("^%d%d%d%d%-%d%d%-%d%d .*, ") then drawn = drawn + 1 end
		if isLong[text] then
			wholeNow[text] = true
			if not wholeBefore[text] then print("Whole name shown: " .. text) end
		end
		return result
	end
end
local button = ui.Button
ui.Button = function(label, ...)
	enterFrame()
	local pressed = button(label, ...)
	if label:find("\226\128\166##load$") and ui.IsItemHovered() then hovered = true end
	return pressed
end

Event.Register('onGameStart', function()
	if Game.paused then
		print(string.format("Resumed as %s at %.3f", Character.persistent.player.name, Game.time))
		return
	end
	Character.persistent.player.name = "Load Test Pilot"
	Game.SaveGame("Courier run round Sol and back")
	for _, name in ipairs(longNames) do Game.SaveGame(name) end
	-- The newest save heads the list: its button is in view to be clicked.
	Game.SaveGame("resume")
	print(string.format("Saved at %.3f", Game.time))
end)

Event.Register('onSaveGameStats', function(stats)
	print("Listed save " .. stats.filename)
end)
)";
}

// The command line of a windowed run of that mode in a window of that size.
std::vector<std::string> WindowOfSize(const std::string& mode, int width, int height) {
    std::vector<std::string> args = WindowedGameArgs(mode);
    for (std::string& arg : args) {
        if (arg.rfind("ScrWidth=", 0) == 0)
            arg = "ScrWidth=" + std::to_string(width);
        if (arg.rfind("ScrHeight=", 0) == 0)
            arg = "ScrHeight=" + std::to_string(height);
    }
    return args;
}

// The label of the button the probe last saw for a save of that name past
// the log's first `from` bytes; empty when it saw none.
std::string RowLabel(const std::string& log, const std::string& name, size_t from) {
    const std::string line = "Probe: widget ";
    std::string label;
    for (size_t at = log.find(line, from); at != std::string::npos; at = log.find(line, at + 1)) {
        const size_t start = at + line.size();
        const size_t end = log.find("##load at ", start);
        if (end == std::string::npos || log.find('\n', start) < end)
            continue;
        const std::string shown = log.substr(start, end - start);
        const std::string ellipsis = "\u2026";
        const bool whole = shown == name;
        const bool cut =
            shown.size() > ellipsis.size() &&
            shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0 &&
            name.compare(0, shown.size() - ellipsis.size(), shown, 0, shown.size() - ellipsis.size()) == 0;
        if (whole || cut)
            label = shown + "##load";
    }
    return label;
}

// When a game's menu has read the saves' summaries: a few small saves are
// read within seconds, and a loaded machine draws fewer frames.
const Due GameMenuSummariesDue{.frames = 600};

// Checks that the list shows every save's row whole: each summary drawn, no
// item cut at the list's edge, each long name shortened between its letters;
// and the name of the row under the newest one (in view in every list, where
// a row further down may need scrolling) shown whole under the pointer.
// `from` is where the list's lines begin in the log; the summaries, and the
// whole name once the pointer is on its row, are due by `due` (a game's
// frames count, the main menu's don't).
void ExpectWholeRows(const OwnDisplay& display, const ProgramRun& run, size_t from, const Due& due) {
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Summaries drawn: " + std::to_string(SaveCount), from, due)) << log();
    for (const std::string& name : LongNames) {
        SCOPED_TRACE(name);
        const std::string label = RowLabel(log(), name, from);
        ASSERT_NE(label, "") << log();
        ASSERT_NE(label, name + "##load") << "not shortened";
        // Cut between two characters: what follows the kept bytes begins one.
        const size_t kept = label.size() - std::string("\u2026##load").size();
        EXPECT_NE(static_cast<unsigned char>(name[kept]) & 0xC0, 0x80) << label;
    }
    const std::string& hovered = LongNames[std::size(LongNames) - 1];
    const std::optional<WidgetRect> rect = WaitForWidget(run, RowLabel(log(), hovered, from), from);
    ASSERT_TRUE(rect.has_value()) << log();
    // The newest save heads the list, the one saved just before it (in the
    // same second) right under it: both in view without scrolling.
    const std::optional<WidgetRect> newest = WaitForWidget(run, "resume##load", from);
    ASSERT_TRUE(newest.has_value()) << log();
    for (const std::string& name : {std::string("Courier run round Sol and back"), SentenceName, WideName}) {
        const std::optional<WidgetRect> other = WaitForWidget(run, RowLabel(log(), name, from), from);
        ASSERT_TRUE(other.has_value()) << log();
        EXPECT_LT(rect->y0, other->y0) << name << " listed above " << hovered;
    }
    EXPECT_LT(newest->y0, rect->y0) << log();
    // The pointer is put on the button and then moved by a pixel: the
    // program sees where the pointer is from the move.
    const size_t before = LogSize(run);
    ASSERT_EQ(InWindow(display, run,
                       {"mousemove", "--window", "%1", std::to_string((rect->x0 + rect->x1) / 2),
                        std::to_string((rect->y0 + rect->y1) / 2), "mousemove_relative", "1", "0"}),
              0);
    ASSERT_TRUE(WaitForLogText(run, "Whole name shown: " + hovered + "\n", before, due)) << log();
    EXPECT_EQ(log().find("Cut: ", from), std::string::npos) << log();
}

const char* const DamagedLoadModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'

Event.Register('onGameStart', function()
	Game.SaveGame("damaged")
	print("Saved")
	Engine.Quit()
end)

Event.Register('onEnterMainMenu', function()
	for attempt = 1, 2 do
		local ok, err = pcall(Game.LoadGame, "damaged")
		print(string.format("Load %d: %s", attempt, ok and "loaded" or tostring(err)))
	end
	Engine.Quit()
end)
)";

} // namespace

TEST(MenuLoad, LoadResumesTheSavedGame) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    for (const std::string& name : {WideName, CyrillicName})
        ASSERT_EQ(name.size(), 255u);
    const TestUserFolder home("loadcheck", LoadCheckModule() + CutItemProbe, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);

    // The game's menu lists the saves at 1280x720.
    std::string savedAt;
    {
        ProgramRun first(WindowOfSize("-startat", 1280, 720), env);
        auto log = [&first] { return first.UserFile("output.txt"); };
        ASSERT_TRUE(WaitForLogText(first, "Saved at ", 0)) << log();
        savedAt = LogTextAfter(log(), "Saved at ");
        ASSERT_TRUE(PressKey(display, first, "Escape")) << log();
        const size_t menu = LogSize(first);
        ASSERT_TRUE(ClickWidget(display, first, "Load")) << log();
        ASSERT_NO_FATAL_FAILURE(ExpectWholeRows(display, first, menu, GameMenuSummariesDue));
        first.Signal(SIGTERM);
        ASSERT_EQ(first.Wait(), 0) << first.Stderr();
    }
    // The second run's log alone answers the waits below.
    std::filesystem::remove(home.Path() / "Corvane/output.txt");

    // The main menu's list and, in the loaded game, the game menu's at the
    // smallest window: the size of a run whose display can't be asked.
    ProgramRun run(WindowOfSize("-game", 800, 600), env);
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    // Load opens the list of saves beside the menu and asks for their summaries.
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Listed save resume", 0)) << log();
    ASSERT_NO_FATAL_FAILURE(ExpectWholeRows(display, run, 0, Due{}));
    ASSERT_TRUE(ClickWidget(display, run, "resume##load")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Resumed as ", 0)) << log();
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Load", menu)) << log();
    ASSERT_NO_FATAL_FAILURE(ExpectWholeRows(display, run, menu, GameMenuSummariesDue));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    // The loaded game has the saved player's name and the saved game time.
    EXPECT_EQ(LogTextAfter(log(), "Resumed as "), "Load Test Pilot at " + savedAt);
    EXPECT_LT(log().find("SaveGameManager::LoadGame('resume')"), log().find("Resumed as "));
    EXPECT_EQ(run.Stderr(), "");
}

// Damaged saves are refused, a second time too (no half-loaded game is left
// running), and the program then ends normally: one whose scripts' state
// names a table by a NaN identity, and one of indefinite-length strings
// nested two million deep, which the reader would take by recursion.
TEST(MenuLoad, DamagedSavesAreRefusedAtTheMenu) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("damagedload", DamagedLoadModule);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);
    {
        ProgramRun first(WindowedGameArgs("-startat"), env);
        ASSERT_EQ(first.Wait(), 0) << first.Stderr();
        ASSERT_NE(first.UserFile("output.txt").find("Saved"), std::string::npos)
            << first.UserFile("output.txt");
    }
    // The game's own save, its modules' table named by NaN, stored as CBOR.
    const std::filesystem::path save = home.Path() / "Corvane/savefiles/damaged";
    const std::string gz = ProgramRun::ReadFile(save.string());
    nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
    ASSERT_TRUE(document["lua_modules_json"].contains("ref"));
    document["lua_modules_json"]["ref"] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::uint8_t> nanRef = nlohmann::json::to_cbor(document);
    const std::pair<const char*, std::string> damaged[] = {
        {"a NaN table identity", std::string(nanRef.begin(), nanRef.end())},
        {"nested strings", gzip::CompressGZip(std::string(2 << 20, '\x7F'), "damaged.json")},
    };

    for (const auto& [what, bytes] : damaged) {
        std::ofstream(save, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::filesystem::remove(home.Path() / "Corvane/output.txt");
        ProgramRun run(WindowedGameArgs(), env);
        EXPECT_EQ(run.Wait(), 0) << what << ": " << run.Stderr();
        const std::string log = run.UserFile("output.txt");
        const std::string refusal = "This saved game is damaged and cannot be loaded.";
        EXPECT_EQ(LogTextAfter(log, "Load 1: "), refusal) << what << ": " << log;
        EXPECT_EQ(LogTextAfter(log, "Load 2: "), refusal) << what << ": " << log;
    }
}
