// The main menu's Load resumes a saved game, in a real window: a first run
// starts a game and saves it, a second one lists it whole and loads it from
// the menu. A save damaged in between is refused and leaves the menu as it
// was.

#include "CutItemProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

// A mod that marks a new game, saves it as "resume" and under a longer name,
// and quits; in a loaded game (which starts paused) it tells what it found.
// In the list of saves it reports how many summaries it drew, once that many
// were drawn in three frames running.
const char* const LoadCheckModule = R"(
local Character = require 'Character'
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

-- The summaries drawn in this frame, and in how many frames running the
-- same number of them was drawn.
local frame, drawn, counted, frames = nil, 0, nil, 0
local function countSummary()
	local now = ui.GetTime()
	if now ~= frame then
		if frame then
			frames = drawn == counted and frames + 1 or 1
			counted = drawn
			if frames == 3 and drawn > 0 then print("Summaries drawn: " .. drawn) end
		end
		frame, drawn = now, 0
	end
end
for _, name in ipairs({ "Text", "TextWrapped" }) do
	local draw = ui[name]
	ui[name] = function(text, ...)
		local result = draw(text, ...)
		countSummary()
		if text:find("^%d%d%d%d%-%d%d%-%d%d .*, ") then drawn = drawn + 1 end
		return result
	end
end

Event.Register('onGameStart', function()
	if Game.paused then
		print(string.format("Resumed as %s at %.3f", Character.persistent.player.name, Game.time))
		return
	end
	Character.persistent.player.name = "Load Test Pilot"
	Game.SaveGame("resume")
	Game.SaveGame("Courier run round Sol and back")
	print(string.format("Saved at %.3f", Game.time))
	Engine.Quit()
end)

Event.Register('onSaveGameStats', function(stats)
	print("Listed save " .. stats.filename)
end)
)";

// A mod that saves a new game as "damaged" and quits; at the main menu it
// loads that save twice, tells each answer and quits.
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
    const TestUserFolder home("loadcheck", std::string(LoadCheckModule) + CutItemProbe, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);

    std::string savedAt;
    {
        ProgramRun first(WindowedGameArgs("-startat"), env);
        ASSERT_EQ(first.Wait(), 0) << first.Stderr();
        savedAt = LogTextAfter(first.UserFile("output.txt"), "Saved at ");
        ASSERT_NE(savedAt, "") << first.UserFile("output.txt");
    }
    // The second run's log alone answers the waits below.
    std::filesystem::remove(home.Path() / "Corvane/output.txt");

    ProgramRun run(WindowedGameArgs(), env);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    // Load opens the list of saves and asks for their summaries; each row,
    // its summary beside its button, is whole in the list beside the menu.
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "Listed save resume", 0)) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "Summaries drawn: 2", 0)) << run.UserFile("output.txt");
    EXPECT_EQ(run.UserFile("output.txt").find("Cut: "), std::string::npos) << run.UserFile("output.txt");
    ASSERT_TRUE(ClickWidget(display, run, "resume##load")) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "Resumed as ", 0)) << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    // The loaded game has the saved player's name and the saved game time.
    const std::string log = run.UserFile("output.txt");
    EXPECT_EQ(LogTextAfter(log, "Resumed as "), "Load Test Pilot at " + savedAt);
    EXPECT_LT(log.find("SaveGameManager::LoadGame('resume')"), log.find("Resumed as "));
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
