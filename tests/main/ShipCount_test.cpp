// The performance window's count of the ships drawn, read off the running
// program's screen: the figure on its "... Stars, N Ships" line changes when
// the player's ship comes into view, and nothing else on that line does.

#include "PhobosStage.h"
#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Phobos with the performance window open on its
// renderer figures and the camera outside the ship. Once 30 frames are drawn
// the game pauses and the HUD goes: the view with the ship. F6 moves the
// camera into the cockpit, which hides the ship, and 3 frames on: that view.
// Each report gives where the window's tab bar ends: its figures start below.
const char* const ShipCountModule = R"(
state = 'settling'
hudShown.settling = true
local tabs = { x = 0, y = 0, right = 0 }

local function report(what)
	print(string.format('Ships: %s at %d %d %d', what, math.floor(tabs.x), math.floor(tabs.y),
		math.floor(tabs.right)))
end

steps.settling = afterFrames(30, function() pauseThen(function() enter('hiding') end) end)
steps.hiding = afterFrames(3, function()
	report('outside')
	enter('outside')
end)
steps.inside = afterFrames(3, function()
	report('inside')
	enter('inside seen')
end)

function advance.outside()
	Game.SetWorldCamType('internal')
	enter('inside')
end

Event.Register('onGameStart', function()
	Game.player:SetInvulnerable(true)
	Game.SetWorldCamType('external')
	Engine.SetShowDebugInfo(true)
	local ui = require 'CvGui'
	-- Runs inside the performance window, after its tabs: the last tab's
	-- bottom is the tab bar's.
	handlers['debug-tabs'] = function()
		local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
		local _, tabMax = ui.GetItemRect()
		tabs = { x = pos.x, y = tabMax.y, right = pos.x + size.x }
	end
end)
)";

// A line of text on the screen: its rows.
struct TextBand {
    int top = 0, bottom = 0;
};

// Whether a pixel is a stroke of the window's white text: the scene shows
// only faintly through the window's background.
bool IsText(const uint8_t* p) {
    return std::min({p[0], p[1], p[2]}) > 160;
}

// The lines of text between x0 and x1 below the row y, top to bottom.
std::vector<TextBand> TextBands(const Image& image, int x0, int x1, int y) {
    std::vector<TextBand> bands;
    bool inBand = false;
    for (; y < image.height; ++y) {
        bool text = false;
        for (int x = x0; x < x1 && !text; ++x)
            text = IsText(image.At(x, y));
        if (text && !inBand)
            bands.push_back({y, y + 1});
        else if (text)
            bands.back().bottom = y + 1;
        inBand = text;
    }
    return bands;
}

// The columns between x0 and x1 where the two images differ within the band,
// left to right.
std::vector<int> ColumnsUnlike(const Image& a, const Image& b, int x0, int x1, const TextBand& band) {
    std::vector<int> columns;
    for (int x = x0; x < x1; ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (!std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y))) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The rightmost column of text within the band, or x0.
int TextEnd(const Image& image, int x0, int x1, const TextBand& band) {
    int end = x0;
    for (int x = x0; x < x1; ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (IsText(image.At(x, y)))
                end = x;
    return end;
}

TEST(ShipCount, ThePerformanceWindowCountsTheShipsDrawn) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("shipcount", PhobosStageModule() + PausedViewSteps + ShipCountModule);
    ASSERT_FALSE(home.Path().empty());
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    ProgramRun run(args, WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    const StagedViews views = ScreenshotsAcrossStep(display, run, "Ships: outside at", "Ships: inside at");
    ASSERT_GT(views.first.width, 0) << log();
    ASSERT_EQ(views.second.width, views.first.width) << log();
    const Image &outside = views.first, &inside = views.second;

    const std::string text = log();
    int x0 = 0, tabBottom = 0, x1 = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.rfind("Ships: inside at"), "Ships: inside at %d %d %d", &x0,
                          &tabBottom, &x1),
              3)
        << text;
    // The renderer figures: a heading, the draw calls, three indented lines,
    // then the world's objects: buildings and stations, then the line that
    // ends with the ships.
    const std::vector<TextBand> bands = TextBands(outside, x0, x1, tabBottom + 1);
    ASSERT_GE(bands.size(), 7u) << log();
    const TextBand stations = bands[5], ships = bands[6];
    EXPECT_TRUE(ColumnsUnlike(outside, inside, x0, x1, stations).empty());
    const std::vector<int> changed = ColumnsUnlike(outside, inside, x0, x1, ships);
    ASSERT_FALSE(changed.empty()) << "the ships' figure did not change";
    // The change is at the line's end, in the figure before "Ships": the
    // figure and that word take well under 60 pixels in the window's font.
    const int end = TextEnd(outside, x0, x1, ships);
    std::printf("ships line %d-%d ends at %d; changed from %d to %d\n", ships.top, ships.bottom, end,
                changed.front(), changed.back());
    EXPECT_GT(changed.front(), end - 60);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
