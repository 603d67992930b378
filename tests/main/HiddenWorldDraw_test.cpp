// A game that opens on the station screen draws the world view's scene once,
// unseen, in its first frame (the city and the shaders are made then). The
// performance window restarts its count of frames every second: the unseen
// draw must not follow that count.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A game docked at Mars with the performance window shown; after five
// seconds of game time on the station screen the program quits.
const std::string StationModule = StartDockedAtMarsModule() + R"(
local handlers = Engine.cvgui.handlers

Event.Register('onGameStart', function()
	Engine.SetShowDebugInfo(true)
	local station, startTime, done = handlers.StationView, Game.time, false
	handlers.StationView = function(dt)
		station(dt)
		if not done and Game.time > startTime + 5 then
			done = true
			print('Station: five seconds of game time')
			Engine.Quit()
		end
	end
end)
)";

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(HiddenWorldDraw, OncePerGameWithThePerformanceWindowShown) {
    const TestUserFolder home("station", StationModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    ASSERT_TRUE(WaitForLogText(run, "Station: five seconds of game time", 0)) << run.UserFile("output.txt");
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_EQ(Count(log, "World view drawn unseen behind the StationView"), 1u) << log;
}

} // namespace
