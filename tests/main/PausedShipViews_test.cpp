// Two paused views of the player's ship in the running program, each
// against the same view a step before. The performance window's count of the
// ships drawn, read off the screen: the figure on its "... Stars, N Ships"
// line changes when the player's ship comes into view. The ECM: once the
// player's ECM fired, the frames round the ship show its blue light, against
// the same paused view before the use.

#include "PhobosStage.h"
#include "ProgramScreenshot.h"
#include "WindowText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Phobos with the performance window open on its
// renderer figures, an ECM fitted and the camera outside the ship. Once 30
// frames are drawn the game pauses and the HUD goes: the view with the ship.
// F6 moves the camera into the cockpit, which hides the ship, and 3 frames
// on: that view. Each of these reports gives where the window's tab bar
// ends: its figures start below. F6 closes the window and puts the camera
// outside again, and 3 frames on: the plain view. F6 fires the ECM (still
// paused, so its light stays as strong as it starts) and, 3 frames on, the
// view with its light.
const char* const PausedShipModule = R"(
state = 'settling'
hudShown.settling = true
local tabs = { x = 0, y = 0, right = 0 }

local function reportTabs(what)
	print(string.format('Ships: %s at %d %d %d', what, math.floor(tabs.x), math.floor(tabs.y),
		math.floor(tabs.right)))
end

local function reportShip(what)
	local _, pos = Engine.GetBodyProjectedScreenPosition(Game.player)
	print(string.format('Ecm: %s at %d %d', what, math.floor(pos.x), math.floor(pos.y)))
end

steps.settling = afterFrames(30, function() pauseThen(function() enter('hiding') end) end)
steps.hiding = afterFrames(3, function()
	reportTabs('outside')
	enter('outside')
end)
steps.inside = afterFrames(3, function()
	reportTabs('inside')
	enter('inside seen')
end)
steps.closing = afterFrames(3, function()
	reportShip('plain')
	enter('plain')
end)
steps.shining = afterFrames(3, function()
	reportShip('shining')
	enter('shone')
end)

function advance.outside()
	Game.SetWorldCamType('internal')
	enter('inside')
end
advance['inside seen'] = function()
	Engine.SetShowDebugInfo(false)
	Game.SetWorldCamType('external')
	enter('closing')
end
function advance.plain()
	local used = Game.player:UseECM()
	print('Ecm: used ' .. tostring(used))
	enter('shining')
end

Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	player:setprop('ecm_power_cap', 1)
	player:setprop('ecm_recharge_cap', 30)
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

// Pixels of `with` that gained a blue light over `without`: blue up by a
// clear step, and by more than red.
long BlueGained(const Image& without, const Image& with, int x, int y, int half) {
    return Gain(without, with, x, y, half,
                [](const uint8_t* p) { return std::max(0, int(p[2]) - int(p[0])); });
}

// Of the performance window's figures in views with the ship outside and
// from the cockpit, which hides it, the count of the ships drawn changed.
// Others may change with it: the two cameras stand apart and look along
// different lines, so a body at the edge of one view (Mars, Phobos, its port,
// the Sun, wherever the ship's orbit put them) may lie outside the other.
void ExpectTheShipsFigureChanged(const Image& outside, const Image& inside, const std::string& text) {
    int x0 = 0, tabBottom = 0, x1 = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.rfind("Ships: inside at"), "Ships: inside at %d %d %d", &x0,
                          &tabBottom, &x1),
              3)
        << text;
    // The renderer figures: a heading, the draw calls, three indented lines,
    // then the world's objects: buildings and stations, then the line that
    // ends with the ships.
    const std::vector<TextBand> bands = TextBands(outside, x0, x1, tabBottom + 1, outside.height);
    ASSERT_GE(bands.size(), 7u) << text;
    const TextBand ships = bands[6];
    const std::vector<int> changed = ColumnsUnlike(outside, inside, x0, x1, ships);
    const int end = TextEnd(outside, x0, x1, ships);
    std::printf("ships line %d-%d ends at %d; %zu columns changed, from %d to %d\n", ships.top, ships.bottom,
                end, changed.size(), changed.empty() ? -1 : changed.front(),
                changed.empty() ? -1 : changed.back());
    // The ships' figure and the word after it take well under 60 pixels in
    // the window's font at the line's end; the stars' figure lies before.
    EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [end](int x) { return x > end - 60; }))
        << "the ships' figure did not change";
}

// Round the ship the ECM's light; in the corners of the screen, far from
// it, the same paused view as before.
void ExpectTheEcmsLightRoundTheShip(const Image& plain, const Image& shining, const ProgramRun& run) {
    int x = 0, y = 0;
    ASSERT_TRUE(ReportedAt(run, "Ecm: shining", &x, &y)) << run.UserFile("output.txt");
    const long nearShip = BlueGained(plain, shining, x, y, 150);
    const long corner = BlueGained(plain, shining, 60, 60, 50);
    std::printf("Ecm: blue gained round the ship %ld, in a corner %ld\n", nearShip, corner);
    EXPECT_GT(nearShip, 20000);
    EXPECT_EQ(corner, 0);
}

TEST(PausedShipViews, ThePerformanceWindowCountsTheShipsDrawnAndTheEcmLightsTheShip) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("shipviews", PhobosStageModule() + PausedViewSteps + PausedShipModule);
    ASSERT_FALSE(home.Path().empty());
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    ProgramRun run(args, WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    // The performance window's figures with the ship outside, and from the
    // cockpit, which hides it.
    const StagedViews counted = ScreenshotsAcrossStep(display, run, "Ships: outside at", "Ships: inside at");
    ASSERT_GT(counted.first.width, 0) << log();
    ASSERT_EQ(counted.second.width, counted.first.width) << log();
    ExpectTheShipsFigureChanged(counted.first, counted.second, log());

    // The window closed and the camera outside again: the plain view, and
    // the one once the ECM fired.
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    const StagedViews lit = ScreenshotsAcrossStep(display, run, "Ecm: plain at", "Ecm: shining at");
    ASSERT_GT(lit.first.width, 0) << log();
    ASSERT_EQ(lit.second.width, lit.first.width) << log();
    EXPECT_NE(log().find("Ecm: used true"), std::string::npos) << log();
    ExpectTheEcmsLightRoundTheShip(lit.first, lit.second, run);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
