// The engine's own events are the game's to raise. A mod in a running game,
// with the player's autosave on, queues the game's end-of-game save, a new
// game's start and the game's end: each is refused naming the event, the
// game's handlers never run for them, and the player's exit save stays as
// it was.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// In a game round Mars, at its second frame the mod tries the engine's
// events; twenty frames on, once they would have been delivered, it says so.
std::string EnginesEventsModule() {
    return StartInOrbitModule("Mars") + R"(
local events = { 'onAutoSaveBeforeGameEnds', 'onGameStart', 'onGameEnd' }
local frames = 0
local handlers = Engine.cvgui.handlers
local game = handlers.game
handlers.game = function(...)
	game(...)
	frames = frames + 1
	if frames == 2 then
		for _, name in ipairs(events) do
			local queued, refusal = pcall(Event.Queue, name)
			print('Mod: queueing ' .. name .. ': ' .. (queued and 'queued' or tostring(refusal)))
		end
	elseif frames == 22 then
		print('Mod: the tries are past')
	end
end
)";
}

} // namespace

TEST(ModEngineEvents, AModsQueueOfTheEnginesEventsIsRefusedAndTheExitSaveStays) {
    const TestUserFolder home("engineevents", EnginesEventsModule());
    ASSERT_FALSE(home.Path().empty());
    const std::filesystem::path exitSave = home.Path() / "Corvane/savefiles/_exit";
    std::filesystem::create_directories(exitSave.parent_path());
    const std::string playersSave = "the player's exit save";
    std::ofstream(exitSave, std::ios::binary) << playersSave;

    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("EnableAutosave=1");
    ProgramRun run(args, UserFolderEnv(home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Mod: the tries are past")) << run.Report();
    // Read while the game runs: its own end, later, saves over it rightly.
    EXPECT_TRUE(ProgramRun::ReadFile(exitSave.string()) == playersSave) << "the exit save was written over";
    const std::string log = run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Report();

    for (const char* event : {"onAutoSaveBeforeGameEnds", "onGameStart", "onGameEnd"}) {
        const std::string answer = LogTextAfter(log, std::string("Mod: queueing ") + event + ": ");
        EXPECT_NE(answer.find(std::string("bad argument #1 to 'Queue' (event '") + event +
                              "' is raised by the game alone)"),
                  std::string::npos)
            << event << "\n"
            << log;
    }
    // The new game's set-up ran once, at the game's own start.
    size_t starts = 0;
    for (size_t at = log.find("Game started in "); at != std::string::npos;
         at = log.find("Game started in ", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u) << log;
}
