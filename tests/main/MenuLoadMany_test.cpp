// The main menu's Load over a folder of a few hundred saves, in a real
// window: the list shows every row at once and every summary fills in, a
// damaged save and a file that is no save among them shown as such.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A mod that saves a new game as "many-000" and ends it. At the menu it
// reports the summaries that came, and, once the list drew the same rows
// and summaries in three frames running, how many: a row is a save's name
// in any text or label drawn, a summary any text naming the saves' system.
// A list that has not filled 600 frames after it first showed a row is a
// test failure.
const char* const ManyLoadModule = R"(
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

local compatible, incompatible, system = 0, 0, nil
local frame, rows, summaries = nil, {}, 0
local shown, stable, framesShown, reported = nil, 0, 0, false

local function endFrame()
	local count = 0
	for _ in pairs(rows) do count = count + 1 end
	if count > 0 then framesShown = framesShown + 1 end
	local now = count .. " rows, " .. summaries .. " summaries"
	stable = now == shown and stable + 1 or 1
	shown = now
	if stable == 3 and count > 0 and compatible + incompatible == count and not reported then
		reported = true
		print("List drawn: " .. now)
	end
	if framesShown == 600 and not reported then
		print("Test failure: the list did not fill in 600 frames: " .. now)
	end
end

local function saw(text)
	if type(text) ~= 'string' then return end
	local now = ui.GetTime()
	if now ~= frame then
		if frame then endFrame() end
		frame, rows, summaries = now, {}, 0
	end
	for name in text:gmatch("many%-[%w%.]+") do rows[name] = true end
	if system and text:find(system, 1, true) then summaries = summaries + 1 end
end

for _, name in ipairs({ "Text", "TextWrapped", "TextColored", "TextDisabled", "Button", "Selectable" }) do
	local draw = ui[name]
	if draw then
		ui[name] = function(first, second, ...)
			saw(name == "TextColored" and second or first)
			return draw(first, second, ...)
		end
	end
end

Event.Register('onSaveGameStats', function(stats)
	if stats.compatible then
		compatible = compatible + 1
		system = stats.system
	else
		incompatible = incompatible + 1
	end
	if compatible + incompatible == 302 then
		print(string.format("Summaries in: %d compatible, %d not", compatible, incompatible))
	end
end)

Event.Register('onGameStart', function()
	Game.SaveGame("many-000")
	print("Saved")
	Game.EndGame()
end)
)";

} // namespace

TEST(MenuLoadMany, EveryRowShowsAndEverySummaryFillsIn) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // The module watches what the menu draws by wrapping the interface's
    // functions, which only the game's own scripts may change.
    const TestUserFolder home("loadmany", ManyLoadModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs("-startat"), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "Saved", 0)) << run.UserFile("output.txt");

    // 299 copies of the game's save, one cut short and a file of notes.
    const std::filesystem::path folder = home.Path() / "Corvane/savefiles";
    const std::string save = ProgramRun::ReadFile((folder / "many-000").string());
    ASSERT_GT(save.size(), 1000u);
    for (int i = 1; i < 300; ++i) {
        std::string name = std::to_string(i);
        std::filesystem::copy_file(folder / "many-000",
                                   folder / ("many-" + std::string(3 - name.size(), '0') + name));
    }
    std::ofstream(folder / "many-damaged", std::ios::binary)
        .write(save.data(), std::streamsize(save.size() / 2));
    std::ofstream(folder / "many-notes.txt") << "Not a save: where the good trade routes are.\n";

    ASSERT_TRUE(WaitForLogText(run, FirstMenuFrame, 0)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "Summaries in: ", 0)) << run.UserFile("output.txt");
    ASSERT_TRUE(WaitForLogText(run, "List drawn: ", 0)) << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    const std::string log = run.UserFile("output.txt");
    EXPECT_EQ(LogTextAfter(log, "Summaries in: "), "300 compatible, 2 not");
    EXPECT_EQ(LogTextAfter(log, "List drawn: "), "302 rows, 300 summaries");
    EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;
    EXPECT_EQ(run.Stderr(), "");
}
