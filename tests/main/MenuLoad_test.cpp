// The main menu's Load resumes a saved game, in a real window: a first run
// starts a game and saves it, a second one loads it from the menu.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

// A mod that marks a new game, saves it as "resume" and quits; in a loaded
// game (which starts paused) it tells what it found.
const char* const LoadCheckModule = R"(
local Character = require 'Character'
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'

Event.Register('onGameStart', function()
	if Game.paused then
		print(string.format("Resumed as %s at %.3f", Character.persistent.player.name, Game.time))
		return
	end
	Character.persistent.player.name = "Load Test Pilot"
	Game.SaveGame("resume")
	print(string.format("Saved at %.3f", Game.time))
	Engine.Quit()
end)

Event.Register('onSaveGameStats', function(stats)
	print("Listed save " .. stats.filename)
end)
)";

// The text after the first occurrence of the marker up to the line's end.
std::string After(const std::string& log, const std::string& marker) {
    const size_t at = log.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return log.substr(start, log.find('\n', start) - start);
}

} // namespace

TEST(MenuLoad, LoadResumesTheSavedGame) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("loadcheck", LoadCheckModule);
    ASSERT_FALSE(home.Path().empty());
    const ProgramRun::EnvChanges env = WindowedEnv(display, home);

    std::string savedAt;
    {
        ProgramRun first(WindowedGameArgs("-startat"), env);
        ASSERT_EQ(first.Wait(), 0) << first.Stderr();
        savedAt = After(first.UserFile("output.txt"), "Saved at ");
        ASSERT_NE(savedAt, "") << first.UserFile("output.txt");
    }
    // The second run's log alone answers the waits below.
    std::filesystem::remove(home.Path() / "Corvane/output.txt");

    ProgramRun run(WindowedGameArgs(), env);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    // Load opens the list of saves and asks for their summaries; the one
    // save is the list's first button.
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "Listed save resume", 0)) << run.UserFile("output.txt");
    ASSERT_TRUE(ClickWidget(display, run, "resume##load")) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "Resumed as ", 0)) << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    // The loaded game has the saved player's name and the saved game time.
    const std::string log = run.UserFile("output.txt");
    EXPECT_EQ(After(log, "Resumed as "), "Load Test Pilot at " + savedAt);
    EXPECT_LT(log.find("SaveGameManager::LoadGame('resume')"), log.find("Resumed as "));
    EXPECT_EQ(run.Stderr(), "");
}
