// A damaged save clicked in Load's list, in a real window: the refusal shows
// beside the row the player clicked, over the list and clear of the row,
// until the player clicks again; it says what is wrong, and the log names
// the check that refused it, the field, its value and its bound. The list
// keeps its place under the pointer. In a game the game in progress plays
// on: a file that is no save and a save the list shows as not compatible
// are refused before the game ends, and a save refused as its game is built
// gives the game back as it was, its menu open on the list.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

const char* const RefusalText = "This saved game is damaged and cannot be loaded.";

// A mod among the game's modules (it watches what the interface draws).
// With no save "good" yet it saves the new game so and ends the program.
// Later it names the pilot of the run's first game and reports every start
// of a game: the pilot, whether it runs, its game time. It reports the
// refusal's text where it is drawn once it kept its place for two frames
// (the text's corner and the window around it) and what it says, that it is
// still drawn 30 frames on, and that it is gone. It reports the scroll of
// the list of saves once it kept it for three frames with the list's last
// row drawn, and counts the interface's frames, at the menu and in a game,
// in a line every tenth frame: the test's waits are due by that count.
std::string RefusalWatchModule() {
    return std::string(R"(
local Character = require 'Character'
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

local refusal = ")") +
           RefusalText + R"("
local named = false

Event.Register('onGameStart', function()
	if not Game.CanLoadGame("good") then
		Game.SaveGame("good")
		Engine.Quit()
		return
	end
	if not named then
		named = true
		Character.persistent.player.name = "Pilot in progress"
	end
	print(string.format("Game started: %s, %s, at %.1f", Character.persistent.player.name,
		Game.paused and "paused" or "running", Game.time))
end)

local drawn, place, steady, reported, frames, said = nil, nil, 0, nil, 0, nil
local counted = 0
local scroll, lastDrawn, shownScroll, scrollFrames, reportedScroll = nil, false, nil, 0, nil
local function nextFrame()
	counted = counted + 1
	if counted % 10 == 0 then print("Watch: frame " .. counted) end
	if scroll and lastDrawn then
		scrollFrames = scroll == shownScroll and scrollFrames + 1 or 1
		shownScroll = scroll
		if scrollFrames == 3 and reportedScroll ~= scroll then
			reportedScroll = scroll
			print(string.format("List steady at its last row: scroll %d", scroll))
		end
	end
	scroll, lastDrawn = nil, false
	if drawn then
		steady = drawn == place and steady + 1 or 1
		place = drawn
		if steady == 2 and reported ~= place then
			reported = place
			print("Refusal drawn " .. place)
			print("Refusal says: " .. said:gsub("\n", " / "))
		end
		frames = frames + 1
		if frames == 30 then print("Refusal still shown after 30 frames") end
	elseif place then
		place, reported, steady, frames = nil, nil, 0, 0
		print("Refusal gone")
	end
	drawn = nil
end

local handlers = Engine.cvgui.handlers
for _, name in ipairs({ "mainMenu", "game" }) do
	local draw = handlers[name]
	handlers[name] = function(...)
		nextFrame()
		return draw(...)
	end
end

local textWrapped = ui.TextWrapped
ui.TextWrapped = function(text, ...)
	if type(text) == "string" and text:sub(1, #refusal) == refusal then
		local at, pos, size = ui.GetCursorScreenPos(), ui.GetWindowPos(), ui.GetWindowSize()
		drawn = string.format("at %d %d in %d %d %d %d", at.x, at.y, pos.x, pos.y, pos.x + size.x,
			pos.y + size.y)
		said = text
	end
	return textWrapped(text, ...)
end

-- A row's name that holds "##", which ImGui would hide from there on in a
-- label, drawn whole.
local addText, drawnNames = ui.AddText, {}
ui.AddText = function(at, colour, text, ...)
	if type(text) == "string" and text:find("##", 1, true) and not drawnNames[text] then
		drawnNames[text] = true
		print("Row name drawn: " .. text)
	end
	return addText(at, colour, text, ...)
end

-- The list's rows: its scroll, and whether its last row, the oldest save
-- "good", was drawn.
local button = ui.Button
ui.Button = function(label, ...)
	if type(label) == "string" and label:find("##load$") then
		scroll = ui.GetScrollY()
		if label == "good##load" then lastDrawn = true end
	end
	return button(label, ...)
end
)";
}

// Where the refusal was last reported drawn past `from`: its text's corner
// and its window.
struct Drawn {
    int x = 0, y = 0;
    WidgetRect window;
};

std::optional<Drawn> WaitForRefusal(const ProgramRun& run, size_t from, const Due& due = {}) {
    if (!WaitForLogText(run, "Refusal drawn at ", from, due))
        return std::nullopt;
    const std::string log = run.UserFile("output.txt");
    Drawn drawn;
    if (std::sscanf(LogTextAfter(log.substr(from), "Refusal drawn ").c_str(), "at %d %d in %d %d %d %d",
                    &drawn.x, &drawn.y, &drawn.window.x0, &drawn.window.y0, &drawn.window.x1,
                    &drawn.window.y1) != 6)
        return std::nullopt;
    return drawn;
}

// Checks that the refusal shows beside the row the player clicked (its
// button) and leaves it and the rows above and below readable: its window
// lies left or right of the button, a little apart, level with it, and its
// text is in that window.
void ExpectShownBesideRow(const Drawn& drawn, const WidgetRect& row) {
    const WidgetRect& shown = drawn.window;
    EXPECT_LE(shown.y0, row.y1);
    EXPECT_GE(shown.y1, row.y0);
    const int apart = shown.x1 <= row.x0 + 1 ? row.x0 - shown.x1 : shown.x0 - row.x1;
    EXPECT_GE(apart, -1) << "the refusal " << shown.x0 << " to " << shown.x1 << ", the row " << row.x0
                         << " to " << row.x1;
    EXPECT_LE(apart, 20);
    EXPECT_GE(drawn.x, shown.x0);
    EXPECT_LT(drawn.x, shown.x1);
    EXPECT_GE(drawn.y, shown.y0);
    EXPECT_LT(drawn.y, shown.y1);
}

// The middle of a widget's rectangle.
std::pair<int, int> Middle(const WidgetRect& rect) {
    return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

// Due once the watch module counted that many frames of the interface, at
// the menu or in a game, past the log's first `from` bytes.
Due WatchFrames(const ProgramRun& run, size_t from, int frames) {
    return {.passed = [&run, from, frames] {
        const std::string log = run.UserFile("output.txt");
        int lines = 0;
        for (size_t at = log.find("Watch: frame ", from); at != std::string::npos && lines * 10 < frames;
             at = log.find("Watch: frame ", at + 1))
            ++lines;
        return lines * 10 >= frames;
    }};
}

// Frames within which a click's refusal shows: it is drawn in the frame that
// took the click or, once the game was built again, in the next; and it is
// still drawn 30 frames on.
constexpr int RefusalFrames = 60;
constexpr int StillShownFrames = 90;

// The game's save with a change, as a file of the save folder.
void WriteEdited(const std::filesystem::path& file, const std::string& gz,
                 const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
    edit(document);
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
    const std::string bytes = gzip::CompressGZip(std::string(cbor.begin(), cbor.end()), "edited.json");
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A user folder with the watch module, whose first run made the save
// "good", and three damaged saves beside it: "cut" (its file cut short, no
// save document), "unknown" (its summary names a ship of no type the game
// has: the list shows it as not compatible) and "hold" (1000 t of ore in
// the courier's hold, which only building its game finds).
class DamagedSaves {
public:
    DamagedSaves(const OwnDisplay& display, const std::string& mod)
        : m_home(mod, RefusalWatchModule(), ModuleSource::Game) {
        if (m_home.Path().empty())
            return;
        ProgramRun first(WindowedGameArgs("-startat"), WindowedEnv(display, m_home));
        if (first.Wait() != 0)
            return;
        const std::string gz = ProgramRun::ReadFile((Folder() / "good").string());
        if (gz.empty())
            return;
        std::ofstream(Folder() / "cut", std::ios::binary).write(gz.data(), std::streamsize(gz.size() / 2));
        WriteEdited(Folder() / "unknown", gz,
                    [](nlohmann::json& document) { document["game_info"]["ship"] = "no_such_ship"; });
        WriteEdited(Folder() / "hold", gz, [](nlohmann::json& document) {
            nlohmann::json& player = document["space"]["bodies"][document["player"].get<size_t>() - 1];
            player["body"]["properties"]["usedCargo"] = {"num", 1000};
            player["lua_components"]["cargo"] = {{"ref", 1},
                                                 {"table", nlohmann::json::array({"metal_ore", 1000})}};
        });
        std::filesystem::remove(m_home.Path() / "Corvane/output.txt");
        m_ready = true;
    }

    bool Ready() const { return m_ready; }
    const TestUserFolder& Home() const { return m_home; }
    std::filesystem::path Folder() const { return m_home.Path() / "Corvane/savefiles"; }

private:
    TestUserFolder m_home;
    bool m_ready = false;
};

// Clicks the middle of a save's row (its button) and checks that the
// refusal shows beside it, says what is wrong and is still shown 30 frames
// on; answers where it is drawn.
std::optional<Drawn> ClickRefusedRow(const OwnDisplay& display, const ProgramRun& run,
                                     const WidgetRect& row) {
    const size_t clicked = LogSize(run);
    const auto [x, y] = Middle(row);
    if (Click(display, run, x, y) != 0)
        return std::nullopt;
    std::optional<Drawn> drawn = WaitForRefusal(run, clicked, WatchFrames(run, clicked, RefusalFrames));
    if (!drawn)
        return std::nullopt;
    ExpectShownBesideRow(*drawn, row);
    const std::string said = LogTextAfter(run.UserFile("output.txt").substr(clicked), "Refusal says: ");
    EXPECT_NE(said.find(" / What is wrong: "), std::string::npos) << said;
    EXPECT_TRUE(WaitForLogText(run, "Refusal still shown after 30 frames", clicked,
                               WatchFrames(run, clicked, StillShownFrames)));
    return drawn;
}

// The game time of the probe's last clock reading in the log's first `end`
// bytes; a negative time when it holds none.
double ClockTime(const std::string& log, size_t end = std::string::npos) {
    const size_t at = log.rfind("Probe: clock frame ", end);
    long frames = 0;
    double time = -1;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at, "Probe: clock frame %ld time %lf", &frames, &time) != 2)
        return -1;
    return time;
}

} // namespace

TEST(RefusedLoad, GameInProgressPlaysOnAndShowsWhy) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const DamagedSaves saves(display, "refusedgame");
    ASSERT_TRUE(saves.Ready());
    ProgramRun run(WindowedGameArgs("-startat"), WindowedEnv(display, saves.Home()));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Game started: Pilot in progress, running, at ", 0)) << log();
    const double startedAt = std::stod(LogTextAfter(log(), "Game started: Pilot in progress, running, at "));

    // A file that is no save: refused before the game ends.
    const size_t menu = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "Escape")) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Load", menu)) << log();
    const std::optional<WidgetRect> cut = WaitForWidget(run, "cut##load", menu);
    ASSERT_TRUE(cut.has_value()) << log();
    const size_t first = LogSize(run);
    const std::optional<Drawn> cutRefusal = ClickRefusedRow(display, run, *cut);
    ASSERT_TRUE(cutRefusal.has_value()) << log();
    EXPECT_NE(log().find("SaveGameManager::LoadGame('cut') refused: the file is no save document", first),
              std::string::npos)
        << log();
    // The player is told in their words.
    EXPECT_NE(LogTextAfter(log().substr(first), "Refusal says: ")
                  .find("the file is cut short, or is no saved game"),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("GameLoop::End()", first), std::string::npos) << log();
    // A click elsewhere, on the game menu's background beside its Resume
    // (on the side the refusal leaves free), takes it away.
    const std::optional<WidgetRect> resume = WaitForWidget(run, "Resume", menu);
    ASSERT_TRUE(resume.has_value()) << log();
    const auto dismiss = [&](const WidgetRect& shown) {
        const int y = (resume->y0 + resume->y1) / 2;
        const int x =
            y >= shown.y0 && y <= shown.y1 && resume->x1 + 10 >= shown.x0 ? resume->x0 - 4 : resume->x1 + 10;
        const size_t clicked = LogSize(run);
        return Click(display, run, x, y) == 0 &&
               WaitForLogText(run, "Refusal gone", clicked, WatchFrames(run, clicked, RefusalFrames));
    };
    ASSERT_TRUE(dismiss(cutRefusal->window)) << log();

    // A save the list shows as not compatible: refused before the game ends,
    // the log naming the field, its value and its bound; the game in
    // progress is not started again and its time goes on.
    const std::optional<WidgetRect> unknown = WaitForWidget(run, "unknown##load", menu);
    ASSERT_TRUE(unknown.has_value()) << log();
    const size_t third = LogSize(run);
    const double clickedAt = ClockTime(log(), third);
    const std::optional<Drawn> unknownRefusal = ClickRefusedRow(display, run, *unknown);
    ASSERT_TRUE(unknownRefusal.has_value()) << log();
    const std::string unknownWhy =
        LogTextAfter(log().substr(third), "SaveGameManager::LoadGame('unknown') refused: ");
    EXPECT_EQ(unknownWhy.rfind("its ship's type \"ship\" = \"no_such_ship\" is none of the ", 0), 0u)
        << log();
    EXPECT_NE(unknownWhy.find(" ship types this game has (src/game/SaveSummary.cpp:"), std::string::npos)
        << unknownWhy;
    EXPECT_NE(LogTextAfter(log().substr(third), "Refusal says: ").find("\"no_such_ship\""), std::string::npos)
        << log();
    EXPECT_TRUE(WaitUntil(
        run, "the game's time past the click's", [&] { return ClockTime(log()) > clickedAt; },
        WatchFrames(run, LogSize(run), RefusalFrames)))
        << log();
    EXPECT_EQ(log().find("GameLoop::End()", third), std::string::npos) << log();
    EXPECT_EQ(log().find("Game started: ", third), std::string::npos) << log();
    ASSERT_TRUE(dismiss(unknownRefusal->window)) << log();

    // A save refused as its game is built: the game in progress comes back
    // as it was, running, its pilot named as before, its time on from where
    // it was; the menu's list shows why, beside the row clicked.
    const size_t second = LogSize(run);
    const std::optional<WidgetRect> hold = WaitForWidget(run, "hold##load", menu);
    ASSERT_TRUE(hold.has_value()) << log();
    ASSERT_TRUE(ClickRefusedRow(display, run, *hold).has_value()) << log();
    EXPECT_NE(LogTextAfter(log().substr(second), "Refusal says: ")
                  .find("What is wrong: the ship's hold holds 1000 t of cargo, where it has room for 16 t."),
              std::string::npos)
        << log();
    ASSERT_TRUE(WaitForLogText(run, "Game started: ", second, WatchFrames(run, second, RefusalFrames)))
        << log();
    const std::string restarted = LogTextAfter(log().substr(second), "Game started: ");
    ASSERT_EQ(restarted.rfind("Pilot in progress, running, at ", 0), 0u) << log();
    EXPECT_GE(std::stod(restarted.substr(restarted.rfind(' ') + 1)), startedAt);
    // The log names the check: the hold's use past its size, their values,
    // and where the check is.
    const std::string why = LogTextAfter(log().substr(second), "SaveGameManager::LoadGame('hold') refused: ");
    EXPECT_NE(why.find("\"usedCargo\" = 1000"), std::string::npos) << why;
    EXPECT_NE(why.find("(src/ship/ShipJson.cpp:"), std::string::npos) << why;
    EXPECT_LT(log().find("GameLoop::End()", second), log().find("The game in progress goes on", second));

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

// The main menu's list of more saves than it shows: the refusal of the save
// clicked at its top shows beside the row clicked, not after the list's last
// row; a save whose name holds "##" is listed by its whole name.
TEST(RefusedLoad, MainMenuShowsWhyAtTheClick) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const DamagedSaves saves(display, "refusedmenu");
    ASSERT_TRUE(saves.Ready());
    // Forty older saves below it; the damaged save, newest, heads the list.
    for (int i = 0; i < 40; ++i)
        std::filesystem::copy_file(saves.Folder() / "good", saves.Folder() / ("older-" + std::to_string(i)));
    std::filesystem::rename(saves.Folder() / "hold", saves.Folder() / "newest");
    // A save whose name holds "##" is listed by its whole name.
    std::filesystem::copy_file(saves.Folder() / "good", saves.Folder() / "good##mod");
    std::filesystem::last_write_time(saves.Folder() / "good##mod",
                                     std::filesystem::file_time_type::clock::now() +
                                         std::chrono::minutes(30));
    std::filesystem::last_write_time(saves.Folder() / "newest",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, saves.Home()));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, FirstMenuFrame, 0)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    const std::optional<WidgetRect> newest = WaitForWidget(run, "newest##load", 0);
    ASSERT_TRUE(newest.has_value()) << log();
    EXPECT_TRUE(WaitForLogText(run, "Row name drawn: good##mod", 0, WatchFrames(run, LogSize(run), 60)))
        << log();
    ASSERT_TRUE(ClickRefusedRow(display, run, *newest).has_value()) << log();
    EXPECT_NE(log().find("SaveGameManager::LoadGame('newest') refused: a courier's hold: its size"),
              std::string::npos)
        << log();
    // Load, clicked again, closes the list, and the refusal with it.
    const size_t closed = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Refusal gone", closed, WatchFrames(run, closed, RefusalFrames)))
        << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

// The main menu's list of 45 saves scrolled to its end: a click on a damaged
// save near the end shows its refusal while the list keeps its place, so
// that the player's next click, on the next damaged row where it was seen,
// refuses that save too rather than loading another; the wheel turned then
// takes the refusal away.
TEST(RefusedLoad, ScrolledListKeepsItsPlaceUnderThePointer) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const DamagedSaves saves(display, "refusedscroll");
    ASSERT_TRUE(saves.Ready());
    // Newest first: fillers 43 to 02, "cut", "hold" and the oldest, "good":
    // the last three rows are in view at the list's end.
    std::filesystem::remove(saves.Folder() / "unknown");
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < 44; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        const std::filesystem::path file = saves.Folder() / (i == 1   ? "cut"
                                                             : i == 0 ? "hold"
                                                                      : "filler " + number);
        if (i > 1)
            std::filesystem::copy_file(saves.Folder() / "good", file);
        std::filesystem::last_write_time(file, now + std::chrono::minutes(i));
    }
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, saves.Home()));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, FirstMenuFrame, 0)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    const std::optional<WidgetRect> top = WaitForWidget(run, "filler 43##load", 0);
    ASSERT_TRUE(top.has_value()) << log();

    // The wheel turned over the list, more than it takes to its end.
    const size_t wheel = LogSize(run);
    ASSERT_EQ(
        InWindow(display, run,
                 {"mousemove", "--window", "%1", std::to_string(Middle(*top).first),
                  std::to_string(Middle(*top).second), "click", "--repeat", "100", "--delay", "5", "5"}),
        0);
    ASSERT_TRUE(WaitForLogText(run, "List steady at its last row: scroll ", wheel,
                               WatchFrames(run, LogSize(run), 300)))
        << log();
    const std::optional<WidgetRect> cut = WaitForWidget(run, "cut##load", wheel);
    ASSERT_TRUE(cut.has_value()) << log();
    const std::optional<WidgetRect> hold = WaitForWidget(run, "hold##load", wheel);
    ASSERT_TRUE(hold.has_value()) << log();
    ASSERT_GT(hold->y0, cut->y1);

    const size_t clicked = LogSize(run);
    ASSERT_TRUE(ClickRefusedRow(display, run, *cut).has_value()) << log();
    EXPECT_NE(log().find("SaveGameManager::LoadGame('cut') refused: ", clicked), std::string::npos) << log();
    // The rows stayed where the player saw them.
    const std::optional<WidgetRect> holdNow = WaitForWidget(run, "hold##load", wheel);
    ASSERT_TRUE(holdNow.has_value()) << log();
    EXPECT_EQ(holdNow->y0, hold->y0) << log();
    EXPECT_EQ(holdNow->y1, hold->y1) << log();

    // The next click, on the next damaged row as it was seen, refuses it.
    const size_t next = LogSize(run);
    ASSERT_TRUE(ClickRefusedRow(display, run, *hold).has_value()) << log();
    EXPECT_NE(log().find("SaveGameManager::LoadGame('hold') refused: ", next), std::string::npos) << log();
    EXPECT_EQ(log().find("Game started: ", clicked), std::string::npos) << log();

    // The wheel turned back a notch moves the row from beside the refusal,
    // which goes rather than stand beside another row.
    const size_t turned = LogSize(run);
    ASSERT_EQ(InWindow(display, run,
                       {"mousemove", "--window", "%1", std::to_string(Middle(*hold).first),
                        std::to_string(Middle(*hold).second), "click", "4"}),
              0);
    EXPECT_TRUE(WaitForLogText(run, "Refusal gone", turned, WatchFrames(run, turned, RefusalFrames)))
        << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}
