// The main menu's Load over a folder of a few hundred saves, in a real
// window: the list shows at once, draws only the rows in view, and every
// summary fills in; a damaged save and a file that is no save among them are
// shown as such, and so are saves whose summary the load refuses (a ship of
// no known type, a system that is a number), which the load then refuses;
// the row of a save whose summary names a system of 20 000 letters shows it
// shortened, and under the pointer a tooltip on screen with the summary in a
// few lines, the system's name shortened and the ship at its end; and the
// list scrolled to its end draws the oldest save's row.

#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ThreadTimes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

// A mod that saves a new game as "many-000" and ends it. At the menu it
// reports the summaries that came, and, once they are all in and the list
// drew the same rows in three frames running, how many rows it drew and
// where its window is: a row is a save's name in any text or label drawn.
// It reports the summary drawn for the save of the long system's name, in
// its row and, once drawn in three frames running, in its tooltip (under
// the pointer) with the tooltip's window and the screen's size, and the
// oldest save's row once it is drawn. Each save shown as not compatible it
// tries to load. Test failures: a list reported without its long summary,
// the long row under the pointer for 30 frames without its tooltip's
// summary, and 300 frames of a wheel turned over the list without the
// oldest row.
const char* const ManyLoadModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

local compatible, incompatible, refusedNames = 0, 0, {}
local frame, previousFrame, rows, lastRows = nil, nil, {}, nil
local stable, reported = 0, false
local listPos, listSize = nil, nil
local rowSummary, oldest = false, false
-- Whether a tooltip is being drawn; the frame the long summary was last
-- drawn in one, in how many frames running it was (a tooltip shows from its
-- second frame), and the text.
local inTooltip = false
local tipFrame, tipFrames, tipText, tipReported = nil, 0, nil, false
-- Frames the long row's button was under the pointer, and since the wheel
-- first turned over the list.
local longHovered, wheelFrames = 0, nil

local function endFrame()
	local count = 0
	for _ in pairs(rows) do count = count + 1 end
	stable = count == lastRows and stable + 1 or 1
	lastRows = count
	if stable >= 3 and count > 0 and compatible + incompatible == 305 and not reported then
		reported = true
		print(string.format("Rows in view: %d", count))
		print(string.format("List window at %d %d %d %d", listPos.x, listPos.y, listPos.x + listSize.x,
			listPos.y + listSize.y))
		if not rowSummary then print("Test failure: the long system's row drew no summary") end
	end
	if longHovered == 30 and tipFrames < 3 then
		print("Test failure: the long system's summary is not shown in a tooltip under the pointer")
	end
	if reported and not wheelFrames and ui.GetMouseWheel() ~= 0 then wheelFrames = 0 end
	wheelFrames = wheelFrames and wheelFrames + 1
	if wheelFrames == 300 and not oldest then print("Test failure: the oldest row is not drawn") end
end

local function saw(text)
	if type(text) ~= 'string' then return end
	local now = ui.GetTime()
	if now ~= frame then
		if frame then endFrame() end
		frame, previousFrame, rows = now, frame, {}
	end
	for name in text:gmatch("many%-[%w%.%-]+") do
		rows[name] = true
		listPos, listSize = ui.GetWindowPos(), ui.GetWindowSize()
	end
	if rows["many-000"] and not oldest then
		oldest = true
		print("Row drawn: many-000")
	end
	if text:find("^%d%d%d%d%-%d%d%-%d%d .*LLLLLLLLLL") then
		if not inTooltip and not rowSummary then
			rowSummary = true
			print(string.format("Long summary drawn: %d bytes, ending %s", #text, text:sub(-3)))
		elseif inTooltip and tipFrame ~= frame then
			tipFrames = tipFrame == previousFrame and tipFrames + 1 or 1
			tipFrame, tipText = frame, text
		end
	end
end

local beginTooltip, endTooltip = ui.BeginTooltip, ui.EndTooltip
ui.BeginTooltip = function(...)
	inTooltip = true
	return beginTooltip(...)
end
ui.EndTooltip = function(...)
	if tipFrame == frame and tipFrames >= 3 and not tipReported then
		tipReported = true
		local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
		print(string.format("Tooltip summary shown: %d bytes in %d %d %d %d of %d %d, after the ellipsis: %s",
			#tipText, pos.x, pos.y, pos.x + size.x, pos.y + size.y, Engine.cvgui.screen_width,
			Engine.cvgui.screen_height, tipText:match("\226\128\166(.*)$") or '(none)'))
	end
	inTooltip = false
	return endTooltip(...)
end

for _, name in ipairs({ "Text", "TextWrapped", "TextColored", "TextDisabled", "Button", "Selectable" }) do
	local draw = ui[name]
	if draw then
		ui[name] = function(first, second, ...)
			saw(name == "TextColored" and second or first)
			local result = draw(first, second, ...)
			if name == "Button" and first == "many-long-system##load" and ui.IsItemHovered() then
				longHovered = longHovered + 1
			end
			return result
		end
	end
end

Event.Register('onSaveGameStats', function(stats)
	if stats.compatible then
		compatible = compatible + 1
	else
		incompatible = incompatible + 1
		refusedNames[#refusedNames + 1] = stats.filename
	end
	if compatible + incompatible == 305 then
		print(string.format("Summaries in: %d compatible, %d not", compatible, incompatible))
		table.sort(refusedNames)
		for _, name in ipairs(refusedNames) do
			local ok = pcall(Game.LoadGame, name)
			print(string.format("Load %s: %s", name, ok and "loaded" or "refused"))
		end
	end
end)

Event.Register('onGameStart', function()
	Game.SaveGame("many-000")
	print("Saved")
	Game.EndGame()
end)
)";

// The game's save with its summary changed, as a file of the save folder.
void WriteEdited(const std::filesystem::path& folder, const std::string& name, const std::string& save,
                 const std::string& key, const nlohmann::json& value) {
    nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(save.data(), save.size()));
    document["game_info"][key] = value;
    const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(document);
    const std::string bytes = gzip::CompressGZip(std::string(cbor.begin(), cbor.end()), name + ".json");
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

TEST(MenuLoadMany, RowsInViewShowAndEverySummaryFillsIn) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // The module watches what the menu draws by wrapping the interface's
    // functions, which only the game's own scripts may change.
    const TestUserFolder home("loadmany", ManyLoadModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs("-startat"), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Saved", 0)) << log();

    // 299 copies of the game's save, one cut short, a file of notes, and,
    // newest, three saves whose summaries were edited.
    const std::filesystem::path folder = home.Path() / "Corvane/savefiles";
    const std::string save = ProgramRun::ReadFile((folder / "many-000").string());
    ASSERT_GT(save.size(), 1000u);
    const std::string hull = nlohmann::json::from_cbor(gzip::DecompressGZip(save.data(), save.size()))
                                 .at("game_info")
                                 .at("shipHull")
                                 .get<std::string>();
    for (int i = 1; i < 300; ++i) {
        std::string name = std::to_string(i);
        std::filesystem::copy_file(folder / "many-000",
                                   folder / ("many-" + std::string(3 - name.size(), '0') + name));
    }
    std::ofstream(folder / "many-damaged", std::ios::binary)
        .write(save.data(), std::streamsize(save.size() / 2));
    std::ofstream(folder / "many-notes.txt") << "Not a save: where the good trade routes are.\n";
    WriteEdited(folder, "many-unknown-ship", save, "ship", "no_such_ship");
    WriteEdited(folder, "many-numbered-system", save, "system", 7);
    // As the game writes it for a mod's custom system of that name.
    WriteEdited(folder, "many-long-system", save, "system", std::string(20000, 'L'));

    ASSERT_TRUE(WaitForLogText(run, FirstMenuFrame, 0)) << run.Stderr();
    ASSERT_TRUE(ClickWidget(display, run, "Load")) << log();
    // The workers read the summaries in a small part of this processor time.
    ASSERT_TRUE(WaitForLogText(run, "Summaries in: ", 0, WorkersDue(run, 60))) << log();
    ASSERT_TRUE(WaitForLogText(run, "Rows in view: ", 0)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Long summary drawn: ", 0)) << log();
    // Under the pointer the row's tooltip shows its summary in a few lines.
    const std::optional<WidgetRect> longRow = WaitForWidget(run, "many-long-system##load");
    ASSERT_TRUE(longRow.has_value()) << log();
    ASSERT_EQ(InWindow(display, run,
                       {"mousemove", "--window", "%1", std::to_string((longRow->x0 + longRow->x1) / 2),
                        std::to_string((longRow->y0 + longRow->y1) / 2), "mousemove_relative", "1", "0"}),
              0);
    ASSERT_TRUE(WaitForLogText(run, "Tooltip summary shown: ", 0)) << log();

    // The mouse wheel turned over the list takes it to its end.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(LogTextAfter(log(), "List window at ").c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1),
              4)
        << log();
    ASSERT_EQ(InWindow(display, run,
                       {"mousemove", "--window", "%1", std::to_string((x0 + x1) / 2),
                        std::to_string((y0 + y1) / 2), "click", "--repeat", "400", "--delay", "5", "5"}),
              0);
    EXPECT_TRUE(WaitForLogText(run, "Row drawn: many-000", 0)) << log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    const std::string text = log();
    EXPECT_EQ(LogTextAfter(text, "Summaries in: "), "301 compatible, 4 not");
    for (const char* refused :
         {"many-damaged", "many-notes.txt", "many-numbered-system", "many-unknown-ship"})
        EXPECT_EQ(LogTextAfter(text, std::string("Load ") + refused + ": "), "refused") << refused;
    // The rows that fit the panel, of the 305.
    const int rows = std::stoi(LogTextAfter(text, "Rows in view: "));
    EXPECT_GE(rows, 3);
    EXPECT_LE(rows, 10);
    // The long system's name shortened to the panel's width.
    int bytes = 0;
    char ending[8] = {};
    ASSERT_EQ(std::sscanf(LogTextAfter(text, "Long summary drawn: ").c_str(), "%d bytes, ending %7s", &bytes,
                          ending),
              2)
        << text;
    EXPECT_LT(bytes, 200);
    EXPECT_STREQ(ending, "\u2026");
    // The tooltip on screen, the system's name shortened in it, the ship's
    // type at its end.
    int w = 0, h = 0;
    char after[64] = {};
    ASSERT_EQ(std::sscanf(LogTextAfter(text, "Tooltip summary shown: ").c_str(),
                          "%d bytes in %d %d %d %d of %d %d, after the ellipsis: %63[^\n]", &bytes, &x0, &y0,
                          &x1, &y1, &w, &h, after),
              8)
        << text;
    EXPECT_LT(bytes, 2000);
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, w);
    EXPECT_LE(y1, h);
    EXPECT_EQ(after, ", " + hull);
    EXPECT_EQ(text.find(TestFailureLine), std::string::npos) << text;
    EXPECT_EQ(run.Stderr(), "");
}
