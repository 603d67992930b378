// The player's courier blinks its navigation lights in the running program:
// seen from behind in the dark far from the Sun, with the gear down its
// red and green lights take turns over their 2 s period, and with the gear up
// neither shows. A mod's module stages each snapshot in the paused game and
// reports it in the log; the test takes its screenshot and moves it on.

#include "ProgramRun.h"
#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Pluto with the outside camera and lowers the gear.
// Once it is down, the game is paused every quarter second of game time or
// more (a frame may run many steps) for twelve snapshots; then the gear goes
// up and, once it is in, four more snapshots half a second apart. Each pause is reported with the game time
// and the ship's place on the screen; F6 runs on to the next. A stage not reached within 30 s of game time is
// reported as failed.
const std::string LightsModule = StartInOrbitModule("Pluto") + R"(
local Input = require 'Input'
local handlers = Engine.cvgui.handlers

local litShots, darkShots = 12, 4
local state, shots, nextAt, deadline = 'lowering', 0, nil, nil

local function snapshot(what)
	Game.SetTimeAcceleration('paused')
	shots = shots + 1
	local _, pos = Engine.GetBodyProjectedScreenPosition(Game.player)
	print(string.format('Lights: %s %d at %d %d time %.4f', what, shots, math.floor(pos.x), math.floor(pos.y),
		Game.time))
end

-- Waits for the gear to stand at `position` (1 down, 0 up); the first
-- snapshot of `next` comes half a second later.
local function gearAt(position, next)
	return function(player)
		if player:GetWheelState() == position then
			nextAt = Game.time + 0.5
			state = next
		end
	end
end

local steps = { lowering = gearAt(1, 'lit'), raising = gearAt(0, 'dark') }
function steps.lit()
	if Game.time >= nextAt then snapshot('lit') state = 'shown' end
end
function steps.dark()
	if Game.time >= nextAt then snapshot('dark') state = 'shown' end
end

local function runOn(player)
	Game.SetTimeAcceleration('1x')
	deadline = Game.time + 30
	if shots == litShots then
		player:ToggleWheelState()
		state = 'raising'
	elseif shots < litShots then
		nextAt = Game.time + 0.25
		state = 'lit'
	elseif shots < litShots + darkShots then
		nextAt = Game.time + 0.5
		state = 'dark'
	else
		print('Lights: done')
		state = 'done'
	end
end

local keys = Input.CreateInputFrame('Lights')
local action = Input.RegisterActionBinding('Lights_Next', 'Lights.Keys', { activator = { key = Input.keys.f6 } })
keys:AddAction(action)
action:OnPressed(function()
	if state == 'shown' then runOn(Game.player) end
end)

Event.Register('onGameStart', function()
	keys:AddToStack()
	local player = Game.player
	player:ToggleWheelState()
	deadline = Game.time + 30
	local world = handlers.WorldView
	handlers.WorldView = function(dt)
		-- The snapshots show the scene without the HUD.
		if state ~= 'shown' then world(dt) end
		Game.SetWorldCamType('external')
		if steps[state] then
			if Game.time > deadline then
				print('Lights: failed while ' .. state)
				state = 'failed'
				return
			end
			steps[state](player)
		end
	end
end)
Event.Register('onGameEnd', function() keys:RemoveFromStack() end)
)";

// Pixels of the lights' saturated red and green within `half` pixels of
// (x, y); a lit hull or a planet is never this far from grey.
struct LightPixels {
    int red = 0;
    int green = 0;
};

LightPixels CountLightPixels(const Image& image, int x, int y, int half) {
    LightPixels n;
    for (int py = std::max(0, y - half); py < std::min(image.height, y + half); ++py)
        for (int px = std::max(0, x - half); px < std::min(image.width, x + half); ++px) {
            const uint8_t* p = image.At(px, py);
            const int r = p[0], g = p[1], b = p[2];
            n.red += r >= 120 && r > 2 * g && r > 2 * b;
            n.green += g >= 120 && g > 2 * r && g > 2 * b;
        }
    return n;
}

struct Snapshot {
    int x = 0, y = 0;
    double time = 0;
};

// Waits for the module's line "Lights: <what> <n> at <x> <y> time <t>";
// false when it reported a failure or the state can't come.
bool WaitForSnapshot(const ProgramRun& run, const std::string& what, int n, Snapshot* shot) {
    const std::string line = "Lights: " + what + " " + std::to_string(n) + " at ";
    bool found = false;
    const bool came = WaitUntil(run, line, [&] {
        const std::string log = run.UserFile("output.txt");
        const size_t at = log.find(line);
        found = at != std::string::npos && std::sscanf(log.c_str() + at + line.size(), "%d %d time %lf",
                                                       &shot->x, &shot->y, &shot->time) == 3;
        return found || log.find("Lights: failed") != std::string::npos;
    });
    return came && found;
}

// Whether one start of the period puts every red snapshot in its first
// second and every green one in its second (the game times in seconds).
bool TakeTurnsOverThePeriod(const std::vector<double>& red, const std::vector<double>& green) {
    const auto half = [](double t, double start) { return std::fmod(t - start + 200.0, 2.0) < 1.0; };
    for (int i = 0; i < 400; ++i) {
        const double start = i * 0.005;
        if (std::all_of(red.begin(), red.end(), [&](double t) { return half(t, start); }) &&
            std::none_of(green.begin(), green.end(), [&](double t) { return half(t, start); }))
            return true;
    }
    return false;
}

TEST(ShipLights, TheCouriersLightsBlinkWithTheGearDown) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("lights", LightsModule);
    ASSERT_FALSE(home.Path().empty());
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    ProgramRun run(args, WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    // Seen from 200 m the lights cover a few pixels each; nothing else near
    // the ship on Pluto's night side has their colours.
    constexpr int kShown = 2;
    std::vector<double> redTimes, greenTimes;
    for (int n = 1; n <= 16; ++n) {
        const bool gearDown = n <= 12;
        Snapshot at;
        ASSERT_TRUE(WaitForSnapshot(run, gearDown ? "lit" : "dark", n, &at)) << log();
        const Image shot = Screenshot(display, run);
        ASSERT_GT(shot.width, 0) << log();
        const LightPixels p = CountLightPixels(shot, at.x, at.y, 150);
        std::printf("ShipLights: snapshot %d at %.4f s (gear %s): red %d green %d\n", n, at.time,
                    gearDown ? "down" : "up", p.red, p.green);
        if (gearDown) {
            // Always one colour, never both.
            const bool red = p.red >= kShown && p.green == 0;
            const bool green = p.green >= kShown && p.red == 0;
            EXPECT_TRUE(red != green) << "snapshot " << n;
            (red ? redTimes : greenTimes).push_back(at.time);
        } else {
            EXPECT_EQ(p.red, 0) << "snapshot " << n;
            EXPECT_EQ(p.green, 0) << "snapshot " << n;
        }
        ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    }
    ASSERT_TRUE(WaitForLogText(run, "Lights: done", 0)) << log();

    // Both colours came and went, taking turns by halves of the 2 s period.
    EXPECT_FALSE(redTimes.empty());
    EXPECT_FALSE(greenTimes.empty());
    EXPECT_TRUE(TakeTurnsOverThePeriod(redTimes, greenTimes));

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
