// The main menu's Load resumes a saved game, in a real window: a first run
// starts a game and saves it under short names and names longer than the
// list (up to 255 bytes, the longest a save name can be), a second one lists
// them and loads one from the menu. Every row is whole inside the list, in
// the main menu and the game's menu, at the smallest window and at
// 1280x720: a name too long for its button is shortened there and shown
// whole under the pointer, its summary under it; the list draws the rows in
// view, the rest once scrolled to. Damaged saves are refused and leave the
// menu as it was.

#include "CutItemProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ThreadTimes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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
// A mod that marks a new game, saves it under a longer name, under the long
// names and, last, as "resume"; in a loaded game (which starts paused) it
// tells what it found. In the list of saves it reports the rows it drew, in
// order, once the same rows with their summaries were drawn in three frames
// running ("Rows drawn: " and their buttons' labels between " | "),
// with the list's window; and each long name drawn whole as text (under the
// pointer); a shortened name's button under the pointer for 30 frames
// without its name shown whole is a failure.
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

-- The rows drawn in this frame (a button's label, then whether a summary
-- followed it), and in how many frames running the same rows were drawn. A
-- long name is reported when it is drawn whole after a frame without it.
local frame, rows, shown, frames, reported = nil, {}, nil, 0, nil
local listPos, listSize = nil, nil
local wholeNow, wholeBefore = {}, {}
-- Whether a shortened name's button is under the pointer in this frame, and
-- in how many frames running one was without its name drawn whole.
local hovered, unexplained = false, 0
local function enterFrame()
	local now = ui.GetTime()
	if now == frame then return end
	if frame then
		local labels, whole = {}, #rows > 0
		for _, row in ipairs(rows) do
			labels[#labels + 1] = row.label
			whole = whole and row.summary
		end
		local line = table.concat(labels, " | ")
		frames = (whole and line == shown) and frames + 1 or 1
		shown = whole and line or nil
		if frames == 3 and line ~= reported then
			reported = line
			print(string.format("List window at %d %d %d %d", listPos.x, listPos.y, listPos.x + listSize.x,
				listPos.y + listSize.y))
			print("Rows drawn: " .. line)
		end
		unexplained = (hovered and not next(wholeNow)) and unexplained + 1 or 0
		if unexplained == 30 then print("Test failure: a shortened name is not shown whole under the pointer") end
	end
	frame, rows, hovered = now, {}, false
	wholeNow, wholeBefore = {}, wholeNow
end
for _, name in ipairs({ "Text", "TextWrapped" }) do
	local draw = ui[name]
	ui[name] = function(text, ...)
		enterFrame()
		local result = draw(text, ...)
		if text:find("^%d%d%d%d%-%d%d%-%d%d .*, ") and #rows > 0 then rows[#rows].summary = true end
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
	if label:find("##load$") then
		rows[#rows + 1] = { label = label:gsub("##load$", "") }
		listPos, listSize = ui.GetWindowPos(), ui.GetWindowSize()
		if label:find("\226\128\166##load$") and ui.IsItemHovered() then hovered = true end
	end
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

// Whether a label shows the name whole or shortened between two of its
// characters with an ellipsis.
bool ShowsName(const std::string& shown, const std::string& name) {
    const std::string ellipsis = "\u2026";
    if (shown == name)
        return true;
    if (shown.size() <= ellipsis.size() ||
        shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis) != 0)
        return false;
    const size_t kept = shown.size() - ellipsis.size();
    // Cut between two characters: what follows the kept bytes begins one.
    return name.compare(0, kept, shown, 0, kept) == 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) != 0x80;
}

// The rows of a "Rows drawn: " report: the names as their buttons show them.
std::vector<std::string> ReportedRows(const std::string& line) {
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t end; (end = line.find(" | ", at)) != std::string::npos; at = end + 3)
        rows.push_back(line.substr(at, end - at));
    if (at < line.size())
        rows.push_back(line.substr(at));
    return rows;
}

// The saves in the order the list shows them, newest first.
std::vector<std::string> ListOrder() {
    std::vector<std::string> order = {"resume"};
    for (size_t i = std::size(LongNames); i-- > 0;)
        order.push_back(LongNames[i]);
    order.push_back("Courier run round Sol and back");
    return order;
}

// When a list has its saves' summaries, counted from the click that showed
// it: the workers read a few small saves in a small part of the processor
// time given here, and then the main thread takes them in within a few
// frames (a game's frames count, the main menu's don't).
Due SummariesDue(const ProgramRun& run, int frames) {
    Due due = WorkersDue(run, 60);
    due.frames = frames;
    return due;
}
// When what a game's menu shows once it has the summaries is due.
const Due GameMenuFramesDue{.frames = 600};

// The rows the list drew, in order: where they begin in the list's order
// and the names they show, and where the list's window is.
struct DrawnRows {
    size_t first = 0;
    std::vector<std::string> shown;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The last "Rows drawn: " report past `from` once there is one whose rows
// show, whole or shortened, the saves of the list's order from one on, and
// which `wanted` takes; nothing when none came by `due`.
std::optional<DrawnRows> WaitForRows(const ProgramRun& run, size_t from, const Due& due,
                                     const std::function<bool(const DrawnRows&)>& wanted) {
    const std::vector<std::string> order = ListOrder();
    DrawnRows drawn;
    const bool came = WaitUntil(
        run, "the list's rows",
        [&] {
            const std::string log = run.UserFile("output.txt");
            const size_t at = log.rfind("Rows drawn: ");
            if (at == std::string::npos || at < from)
                return false;
            drawn.shown = ReportedRows(LogTextAfter(log.substr(at), "Rows drawn: "));
            const size_t window = log.rfind("List window at ", at);
            if (drawn.shown.empty() || std::sscanf(log.c_str() + window, "List window at %d %d %d %d",
                                                   &drawn.x0, &drawn.y0, &drawn.x1, &drawn.y1) != 4)
                return false;
            for (drawn.first = 0; drawn.first + drawn.shown.size() <= order.size(); ++drawn.first) {
                bool all = true;
                for (size_t i = 0; i < drawn.shown.size() && all; ++i)
                    all = ShowsName(drawn.shown[i], order[drawn.first + i]);
                if (all)
                    return wanted(drawn);
            }
            return false;
        },
        due, from);
    if (!came)
        return std::nullopt;
    return drawn;
}

// Checks that the list shows every row whole, in order, newest first: each
// with its summary, no item cut at the list's edge, each long name
// shortened between its letters. The list draws the rows in view: those at
// its top, and once a click at the foot of its scrollbar took it to its
// end, those down to the oldest; a click at the scrollbar's head takes it
// back. The name of the row under the newest one (in view in every list) is
// shown whole under the pointer. `from` is where the list's lines begin in
// the log; the first rows are due by `rowsDue`, the others, and the whole
// name once the pointer is on its row, by `due`.
void ExpectWholeRows(const OwnDisplay& display, const ProgramRun& run, size_t from, const Due& rowsDue,
                     const Due& due) {
    auto log = [&run] { return run.UserFile("output.txt"); };
    const std::vector<std::string> order = ListOrder();
    const auto atTop = [](const DrawnRows& rows) { return rows.first == 0 && rows.shown.size() >= 2; };
    const std::optional<DrawnRows> top = WaitForRows(run, from, rowsDue, atTop);
    ASSERT_TRUE(top.has_value()) << log();
    const std::optional<WidgetRect> rect = WaitForWidget(run, top->shown[1] + "##load", from);
    ASSERT_TRUE(rect.has_value()) << log();
    // The pointer is put on the button and then moved by a pixel: the
    // program sees where the pointer is from the move.
    size_t before = LogSize(run);
    ASSERT_EQ(InWindow(display, run,
                       {"mousemove", "--window", "%1", std::to_string((rect->x0 + rect->x1) / 2),
                        std::to_string((rect->y0 + rect->y1) / 2), "mousemove_relative", "1", "0"}),
              0);
    ASSERT_TRUE(WaitForLogText(run, "Whole name shown: " + order[1] + "\n", before, due)) << log();

    if (top->shown.size() < order.size()) {
        before = LogSize(run);
        // ImGui's scrollbar takes no click in the window's last few rows of pixels.
        ASSERT_EQ(Click(display, run, top->x1 - 5, top->y1 - 15), 0) << log();
        const std::optional<DrawnRows> end = WaitForRows(run, before, due, [&](const DrawnRows& rows) {
            return rows.first + rows.shown.size() == order.size();
        });
        ASSERT_TRUE(end.has_value()) << log();
        // No row left out between the two.
        EXPECT_LE(end->first, top->shown.size()) << log();
        before = LogSize(run);
        ASSERT_EQ(Click(display, run, top->x1 - 5, top->y0 + 30), 0) << log();
        ASSERT_TRUE(WaitForRows(run, before, due, atTop).has_value()) << log();
    }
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
	for _, save in ipairs(Game.ListSaves()) do
		for attempt = 1, 2 do
			local ok, err = pcall(Game.LoadGame, save.name)
			print(string.format("Load %s %d: %s", save.name, attempt, ok and "loaded" or tostring(err)))
		end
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
        ASSERT_NO_FATAL_FAILURE(
            ExpectWholeRows(display, first, menu, SummariesDue(first, 600), GameMenuFramesDue));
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
    ASSERT_NO_FATAL_FAILURE(ExpectWholeRows(display, run, 0, SummariesDue(run, 0), Due{}));
    ASSERT_TRUE(ClickWidget(display, run, "resume##load")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Resumed as ", 0)) << log();
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Load", menu)) << log();
    ASSERT_NO_FATAL_FAILURE(ExpectWholeRows(display, run, menu, SummariesDue(run, 600), GameMenuFramesDue));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    // The loaded game has the saved player's name and the saved game time.
    EXPECT_EQ(LogTextAfter(log(), "Resumed as "), "Load Test Pilot at " + savedAt);
    EXPECT_LT(log().find("SaveGameManager::LoadGame('resume')"), log().find("Resumed as "));
    EXPECT_EQ(run.Stderr(), "");
}

// Damaged saves are refused, a second time too (no half-loaded game is left
// running), and the program then ends normally: one whose scripts' state
// names a table by a NaN identity, one of indefinite-length strings nested
// two million deep, which the reader would take by recursion, and ones whose
// hold no play makes (the scoop would find room it lacks, or none at all).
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
    // The game's own save, edited and stored as CBOR.
    const std::filesystem::path folder = home.Path() / "Corvane/savefiles";
    const std::string gz = ProgramRun::ReadFile((folder / "damaged").string());
    std::filesystem::remove(folder / "damaged");
    const nlohmann::json saved = nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
    ASSERT_TRUE(saved["lua_modules_json"].contains("ref"));
    const size_t playerAt = saved["player"].get<size_t>() - 1;
    const auto edited = [&](const std::function<void(nlohmann::json&)>& edit) {
        nlohmann::json document = saved;
        edit(document);
        const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
        return std::string(cbor.begin(), cbor.end());
    };
    // The player's hold: the used count, and the count of ore by name.
    const auto hold = [&](const nlohmann::json& used, const nlohmann::json& ore) {
        return edited([&](nlohmann::json& d) {
            nlohmann::json& player = d["space"]["bodies"][playerAt];
            player["body"]["properties"]["usedCargo"] = {"num", used};
            if (!ore.is_null())
                player["lua_components"]["cargo"] = {{"ref", 1},
                                                     {"table", nlohmann::json::array({"metal_ore", ore})}};
        });
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<const char*, std::string> damaged[] = {
        {"a NaN table identity", edited([nan](nlohmann::json& d) { d["lua_modules_json"]["ref"] = nan; })},
        {"nested strings", gzip::CompressGZip(std::string(2 << 20, '\x7F'), "damaged.json")},
        {"1000 t in the courier's hold", hold(1000, 1000)},
        {"a used count of -100", hold(-100, nullptr)},
        {"a count of NaN", hold(10, nan)},
        {"a count that is a text", hold(10, "ten")},
    };
    for (const auto& [what, bytes] : damaged)
        std::ofstream(folder / what, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    ProgramRun run(WindowedGameArgs(), env);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    const std::string refusal = "This saved game is damaged and cannot be loaded.";
    for (const auto& [what, bytes] : damaged)
        for (const char* attempt : {" 1: ", " 2: "})
            EXPECT_EQ(LogTextAfter(log, std::string("Load ") + what + attempt), refusal)
                << what << ": " << log;
}
