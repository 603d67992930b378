// A mod that prints 2 MB a frame: the log stops at its limit, says so once,
// and counts what it left out; the program runs on and ends as usual.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Thirty-two lines of 64 KB in each of the main menu's first twelve frames:
// 24 MB, past the log's 16 MB.
const char* const ChattyModule = R"(
local Engine = require 'Engine'
local handlers = Engine.cvgui.handlers
local line = string.rep('x', 65536)

require('Event').Register('onEnterMainMenu', function()
	local menu, frames = handlers.mainMenu, 0
	handlers.mainMenu = function(dt)
		menu(dt)
		frames = frames + 1
		if frames > 12 then return end
		for i = 1, 32 do print(line) end
		if frames == 12 then Engine.Quit() end
	end
end)
)";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(ChattyMod, TheLogStopsAtItsLimitAndSaysSoOnce) {
    const TestUserFolder home("chatty", ChattyModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run({}, UserFolderEnv(home));
    ASSERT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string notice =
        "the log file has reached its limit of 16 MB: further lines are counted, not written";
    EXPECT_EQ(run.Stderr(), "Warning: " + notice + "\n");
    const std::string log = run.UserFile("output.txt");
    // The limit, the notice and the count's line.
    EXPECT_LE(log.size(), size_t(16 << 20) + 300);
    EXPECT_EQ(Occurrences(log, notice), 1u);
    EXPECT_NE(log.find(" lines past the log file's limit were not written\n"), std::string::npos)
        << log.substr(log.size() - std::min<size_t>(log.size(), 1000));
}
