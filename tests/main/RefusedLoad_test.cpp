// A damaged save clicked in Load's list, in a real window: the refusal shows
// where the player clicked, over the list, until the player clicks again,
// and the log names the check that refused it. In a game the game in
// progress plays on: a file that is no save is refused before the game
// ends, and a save refused as its game is built gives the game back as it
// was, its menu open on the list.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
// (the text's corner and the window around it), that it is still drawn 30
// frames on, and that it is gone.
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

local drawn, place, steady, reported, frames = nil, nil, 0, nil, 0
local function nextFrame()
	if drawn then
		steady = drawn == place and steady + 1 or 1
		place = drawn
		if steady == 2 and reported ~= place then
			reported = place
			print("Refusal drawn " .. place)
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
	if text == refusal then
		local at, pos, size = ui.GetCursorScreenPos(), ui.GetWindowPos(), ui.GetWindowSize()
		drawn = string.format("at %d %d in %d %d %d %d", at.x, at.y, pos.x, pos.y, pos.x + size.x,
			pos.y + size.y)
	end
	return textWrapped(text, ...)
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

// Checks that the refusal shows where the player clicked (x, y): its window
// has the point on its edge or inside, and its text is in that window.
void ExpectShownAtClick(const Drawn& drawn, int x, int y) {
    EXPECT_LE(drawn.window.x0, x + 1);
    EXPECT_GE(drawn.window.x1, x - 1);
    EXPECT_LE(drawn.window.y0, y + 1);
    EXPECT_GE(drawn.window.y1, y - 1);
    EXPECT_GE(drawn.x, drawn.window.x0);
    EXPECT_LT(drawn.x, drawn.window.x1);
    EXPECT_GE(drawn.y, drawn.window.y0);
    EXPECT_LT(drawn.y, drawn.window.y1);
}

// The middle of a widget, once the probe reported it past `from`.
std::optional<std::pair<int, int>> Middle(const ProgramRun& run, const std::string& label, size_t from) {
    const std::optional<WidgetRect> rect = WaitForWidget(run, label, from);
    if (!rect)
        return std::nullopt;
    return std::make_pair((rect->x0 + rect->x1) / 2, (rect->y0 + rect->y1) / 2);
}

// A user folder with the watch module, whose first run made the save
// "good", and two damaged saves beside it: "cut" (its file cut short, no
// save document) and "hold" (1000 t of ore in the courier's hold, which
// only building its game finds).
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
        nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
        nlohmann::json& player = document["space"]["bodies"][document["player"].get<size_t>() - 1];
        player["body"]["properties"]["usedCargo"] = {"num", 1000};
        player["lua_components"]["cargo"] = {{"ref", 1},
                                             {"table", nlohmann::json::array({"metal_ore", 1000})}};
        const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
        const std::string bytes = gzip::CompressGZip(std::string(cbor.begin(), cbor.end()), "hold.json");
        std::ofstream(Folder() / "hold", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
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

// Frames of a game within which a click's refusal shows: it is drawn in the
// frame that took the click or, once the game was built again, in the next.
const Due RefusalDue{.frames = 300};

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
    const auto cut = Middle(run, "cut##load", menu);
    ASSERT_TRUE(cut.has_value()) << log();
    const size_t first = LogSize(run);
    ASSERT_EQ(Click(display, run, cut->first, cut->second), 0) << log();
    const std::optional<Drawn> cutRefusal = WaitForRefusal(run, first, RefusalDue);
    ASSERT_TRUE(cutRefusal.has_value()) << log();
    ExpectShownAtClick(*cutRefusal, cut->first, cut->second);
    ASSERT_TRUE(WaitForLogText(run, "Refusal still shown after 30 frames", first, Due{.frames = 120}))
        << log();
    EXPECT_NE(log().find("SaveGameManager::LoadGame('cut') refused: the file is no save document", first),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("GameLoop::End()", first), std::string::npos) << log();
    // A click elsewhere, on the game menu's background beside its Resume
    // (on the side the refusal leaves free), takes it away.
    const std::optional<WidgetRect> resume = WaitForWidget(run, "Resume", menu);
    ASSERT_TRUE(resume.has_value()) << log();
    const WidgetRect& shown = cutRefusal->window;
    const int y = (resume->y0 + resume->y1) / 2;
    const int x =
        y >= shown.y0 && y <= shown.y1 && resume->x1 + 10 >= shown.x0 ? resume->x0 - 4 : resume->x1 + 10;
    const size_t clicked = LogSize(run);
    ASSERT_EQ(Click(display, run, x, y), 0) << log();
    ASSERT_TRUE(WaitForLogText(run, "Refusal gone", clicked, Due{.frames = 60})) << log();

    // A save refused as its game is built: the game in progress comes back
    // as it was, running, its pilot named as before, its time on from where
    // it was; the menu's list shows why, at the click.
    const size_t second = LogSize(run);
    const auto hold = Middle(run, "hold##load", menu);
    ASSERT_TRUE(hold.has_value()) << log();
    ASSERT_EQ(Click(display, run, hold->first, hold->second), 0) << log();
    ASSERT_TRUE(WaitForLogText(run, "Game started: ", second, RefusalDue)) << log();
    const std::string restarted = LogTextAfter(log().substr(second), "Game started: ");
    ASSERT_EQ(restarted.rfind("Pilot in progress, running, at ", 0), 0u) << log();
    EXPECT_GE(std::stod(restarted.substr(restarted.rfind(' ') + 1)), startedAt);
    const std::optional<Drawn> holdRefusal = WaitForRefusal(run, second, RefusalDue);
    ASSERT_TRUE(holdRefusal.has_value()) << log();
    ExpectShownAtClick(*holdRefusal, hold->first, hold->second);
    ASSERT_TRUE(WaitForLogText(run, "Refusal still shown after 30 frames", second, Due{.frames = 120}))
        << log();
    // The log names the check: the hold's use past its size, and where the
    // check is.
    const std::string why = LogTextAfter(log().substr(second), "SaveGameManager::LoadGame('hold') refused: ");
    EXPECT_NE(why.find("\"usedCargo\""), std::string::npos) << why;
    EXPECT_NE(why.find("(src/ship/ShipJson.cpp:"), std::string::npos) << why;
    EXPECT_LT(log().find("GameLoop::End()", second), log().find("The game in progress goes on", second));

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

// The main menu's list of more saves than it shows: the refusal of the save
// clicked at its top shows at the click, not after the list's last row.
TEST(RefusedLoad, MainMenuShowsWhyAtTheClick) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const DamagedSaves saves(display, "refusedmenu");
    ASSERT_TRUE(saves.Ready());
    // Forty older saves below it; the damaged save, newest, heads the list.
    for (int i = 0; i < 40; ++i)
        std::filesystem::copy_file(saves.Folder() / "good", saves.Folder() / ("older-" + std::to_string(i)));
    std::filesystem::rename(saves.Folder() / "hold", saves.Folder() / "newest");
    std::filesystem::last_write_time(saves.Folder() / "newest",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, saves.Home()));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, FirstMenuFrame, 0)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    const auto newest = Middle(run, "newest##load", 0);
    ASSERT_TRUE(newest.has_value()) << log();
    ASSERT_EQ(Click(display, run, newest->first, newest->second), 0) << log();
    const std::optional<Drawn> refusal = WaitForRefusal(run, 0);
    ASSERT_TRUE(refusal.has_value()) << log();
    ExpectShownAtClick(*refusal, newest->first, newest->second);
    ASSERT_TRUE(WaitForLogText(run, "Refusal still shown after 30 frames", 0)) << log();
    EXPECT_NE(log().find("SaveGameManager::LoadGame('newest') refused: a courier's hold: its size"),
              std::string::npos)
        << log();
    // Load, clicked again, closes the list, and the refusal with it.
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Refusal gone", 0)) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}
