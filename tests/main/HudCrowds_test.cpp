// What the HUD names in crowds round its own windows, in the running
// program, read off its drawing by the mark check (HudMarkCheck.h) and off
// a screenshot: a crowd of 30 ships of long names and four containers under
// the HUD's text, its time buttons and the comms log, which a long line a
// frame keeps full, then crowds over the radar, beside it, and at the
// screen's left edge under the time buttons, from inside the ship and from
// outside. No ring, name or line lies under a window, and no ring past the
// screen's edge; a ring a window would hide shows beside it; every ring
// carries a name or its count, every body is counted once, near its ring,
// under the body leading it (a ship before a container); every name lies
// clearly nearer its own ring than another, and rings that overlap are one.
// Over white painted under the windows, the HUD's text still reads.

#include "HudMarkCheck.h"
#include "PngImage.h"
#include "ProgramRun.h"
#include "ProgramScreenshot.h"
#include "ProgramWindow.h"
#include "SpawnOnScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// The steps, run by the "game" handler after each frame's view, the HUD's
// marks checked in the frames round each crowd. A comms line a frame, long
// enough to wrap, from the start until the test lets go of the keypad's
// divide key. Each crowd: 30 couriers of long names, one spawned where it
// projects into a box of the screen, one where it projects inside each of
// the windows the crowd is meant to lie under (as they lay in the frame
// before: the HUD text's width follows its lines; 15 px in from their edges,
// or a quarter of a low window's height), the others 50 to 300 m round the
// first; and as many cargo
// containers of medicines as it asks for, 100 to 250 m from it, checked for
// 10 frames from inside the ship and 10 from outside ("Crowd <name> checked:
// <bodies under each window at most>"), then the couriers explode. Then the
// markers' window is painted white under the HUD's windows, as each frame
// has them (the comms log's lines go as they age) ("HUD text at x0
// y0 x1 y1", then "HUD text shown") until the key is let go, and the game
// quits.
const char* const CrowdSteps = R"(
local Input = require 'Input'
local Space = require 'Space'
local hudspace = require 'cvgui.hudspace'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers

local crowds = {
	{ name = "under the HUD's text", min = Vector2(205, 70), max = Vector2(255, 120), containers = 4,
		windows = { 'worldViewHud', 'hudMessages' } },
	{ name = 'over the radar', min = Vector2(455, 480), max = Vector2(505, 530), containers = 0, windows = {} },
	{ name = 'beside the radar', min = Vector2(300, 500), max = Vector2(340, 560), containers = 0,
		windows = { 'radar' } },
	{ name = 'at the left edge under the time buttons', min = Vector2(1, 200), max = Vector2(12, 260), containers = 0,
		windows = { 'timeAcceleration' } },
}
local state, frames, said = 'talking', 0, 0
local crowd, painted = {}, false

-- A plain value names a container by its cargo.
local function cargo(name)
	return { GetName = function() return name end }
end

local steps = {}
local checked = { crowding = true }
function steps.talking()
	frames = frames + 1
	if frames == 8 then state, frames = 'crowding', 0 end
end
function steps.crowding(player)
	frames = frames + 1
	local c = crowds[1]
	if frames == 1 then
		local middle = spawnOnScreen.In(player, c.min, c.max)
		if not middle then print('Test failure: no courier ' .. c.name) state = 'done' return end
		crowd = { middle }
		for _, name in ipairs(c.windows) do
			local inside
			for _, w in ipairs(markCheck.windows) do
				if w.name == name then
					local m = math.min(15, (w[4] - w[2]) / 4)
					inside = spawnOnScreen.In(player, Vector2(w[1] + m, w[2] + m), Vector2(w[3] - m, w[4] - m))
				end
			end
			if not inside then print('Test failure: no courier inside ' .. name) state = 'done' return end
			table.insert(crowd, inside)
		end
		while #crowd < 30 do table.insert(crowd, Space.SpawnShipNear('courier', middle, 0.05, 0.3)) end
		for i, ship in ipairs(crowd) do ship:SetLabel(string.format('Long Haul Freighter Number %02d of the Guild', i)) end
		for _ = 1, c.containers do
			Space.SpawnCargoNear(cargo('medicines'), middle, 100, 250):SetVelocity(middle:GetVelocity())
		end
		markCheck.under = {}
		print('Crowd ' .. c.name .. ' in view')
	elseif frames == 11 then
		Game.SetWorldCamType('external')
	elseif frames == 22 then
		local under = {}
		for name, n in pairs(markCheck.under) do table.insert(under, string.format('%s %d', name, n)) end
		table.sort(under)
		print(string.format('Crowd %s checked: %s', c.name, table.concat(under, ', ')))
		Game.SetWorldCamType('internal')
		for _, ship in ipairs(crowd) do ship:Explode() end
		table.remove(crowds, 1)
		state, frames = #crowds > 0 and 'crowding' or 'painting', 0
	end
end
function steps.painting()
	frames = frames + 1
	if frames == 3 then
		painted = true
	elseif frames == 6 then
		for _, r in ipairs(hudspace.rects) do
			print(string.format('HUD text at %d %d %d %d', r.min.x, r.min.y, r.max.x, r.max.y))
		end
		print('HUD text shown')
	elseif frames > 6 and ui.IsKeyReleased(Input.keys.kp_divide) then
		state = 'done'
	end
end
function steps.done()
	Engine.Quit()
end

Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	local game = handlers.game
	handlers.game = function(dt)
		said = said + 1
		Game.AddCommsLogLine(string.format('all ships hold at the outer marker until the lane ahead clears, line %d', said),
			'Traffic control')
		game(dt)
		if painted then
			ui.Begin('hudMarkers', {})
			for _, r in ipairs(hudspace.rects) do ui.AddRectFilled(r.min, r.max, Color(255, 255, 255, 255), 0, 0) end
			ui.End()
		end
		if checked[state] then markCheck.Frame() else markCheck.Forget() end
		if steps[state] then steps[state](player) end
	end
end)
)";

// The bodies the crowd's line reports under the window of that name, or -1.
int UnderWindow(const std::string& log, const std::string& line, const std::string& window) {
    const size_t at = log.find(line);
    const size_t named = at == std::string::npos ? at : log.find(window + " ", at + line.size());
    if (named == std::string::npos || named > log.find('\n', at))
        return -1;
    return std::atoi(log.c_str() + named + window.size() + 1);
}

// Inside the rectangle: pixels light in every colour (the text) and dark in
// every colour (what lies behind it).
struct Legibility {
    int light = 0, dark = 0, all = 0;
};
Legibility CountLegibility(const Image& image, int x0, int y0, int x1, int y1) {
    Legibility counted;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const uint8_t* p = image.At(x, y);
            counted.light += std::min({p[0], p[1], p[2]}) >= 200;
            counted.dark += std::max({p[0], p[1], p[2]}) <= 140;
            ++counted.all;
        }
    return counted;
}

// Each state is waited for where it is due, counted in the game's frames
// from the one before; the mark check ends the test at its first fault.
TEST(HudCrowds, NamesKeepOffTheHudsWindowsCountWhatTheyHoldAndTheTextReadsOverWhite) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home(
        "hudcrowds", StartInOrbitModule("Phobos") + HudMarkCheckModule + SpawnOnScreenModule + CrowdSteps,
        ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const JudgedMarksOnFailure judged(run);
    const auto log = [&run] { return run.UserFile("output.txt"); };
    size_t from = 0;
    const auto next = [&](const std::string& text, const Due& due) {
        const size_t start = from;
        if (!WaitForLogText(run, text, start, due))
            return false;
        from = log().find(text, start);
        return true;
    };

    // Each crowd lay under the windows it was meant to (a body's projection
    // inside a window's rectangle, in some frame checked).
    ASSERT_TRUE(next("Crowd under the HUD's text in view", {.frames = 60})) << run.Report();
    const std::string top = "Crowd under the HUD's text checked: ";
    ASSERT_TRUE(next(top, {.frames = 40})) << run.Report();
    EXPECT_GE(UnderWindow(log(), top, "worldViewHud"), 1) << log().substr(from, 200);
    EXPECT_GE(UnderWindow(log(), top, "hudMessages"), 1) << log().substr(from, 200);
    ASSERT_TRUE(next("Crowd over the radar in view", {.frames = 30})) << run.Report();
    const std::string bottom = "Crowd over the radar checked: ";
    ASSERT_TRUE(next(bottom, {.frames = 40})) << run.Report();
    EXPECT_GE(UnderWindow(log(), bottom, "radar"), 1) << log().substr(from, 200);
    std::string last = bottom;
    for (const auto& [crowd, window] :
         {std::pair{"beside the radar", "radar"},
          std::pair{"at the left edge under the time buttons", "timeAcceleration"}}) {
        SCOPED_TRACE(crowd);
        ASSERT_TRUE(next(std::string("Crowd ") + crowd + " in view", {.frames = 30})) << run.Report();
        last = std::string("Crowd ") + crowd + " checked: ";
        ASSERT_TRUE(next(last, {.frames = 40})) << run.Report();
        EXPECT_GE(UnderWindow(log(), last, window), 1) << log().substr(from, 200);
    }

    // White under each of the HUD's windows (its text, the time buttons,
    // the comms log): most of each is dark behind the text, whose pixels
    // stay light.
    ASSERT_TRUE(next("HUD text shown", {.frames = 30})) << run.Report();
    const Image painted = Screenshot(display, run);
    ASSERT_GT(painted.width, 0) << run.Report();
    const std::string shown = log();
    int windows = 0;
    for (size_t at = shown.find("HUD text at ", shown.find(last)); at < from;
         at = shown.find("HUD text at ", at + 1)) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(shown.c_str() + at, "HUD text at %d %d %d %d", &x0, &y0, &x1, &y1), 4);
        SCOPED_TRACE(shown.substr(at, shown.find('\n', at) - at));
        const Legibility counted = CountLegibility(painted, x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        EXPECT_GT(counted.dark, counted.all / 2);
        EXPECT_GT(counted.light, 50);
        EXPECT_LT(counted.light, counted.all * 2 / 5);
        ++windows;
    }
    EXPECT_GE(windows, 3);
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(log().find(TestFailureLine), std::string::npos) << run.Report();
}

} // namespace
