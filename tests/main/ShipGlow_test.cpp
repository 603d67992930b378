// The hull's glow in the running program: a ship flying fast through Earth's
// air glows red on the side that meets the air, against the same paused view
// with its heat shield made strong enough to keep the hull cool.

#include "PhobosStage.h"
#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts at a spaceport on Earth's coast and takes off at once. The ship
// climbs well clear of the ground, then flies tail first, level and fast,
// with the gear down: its tail meets the air, and the camera outside the ship
// looks at the tail. Once the hull is hot the game pauses and the HUD goes:
// the glowing view. F6 then fits a heat shield that takes the hull's heat to
// nothing, and 3 frames on: the same view without the glow. A hull that is not
// hot within 150 frames of flight fails the test at once.
const char* const ShipGlowModule = R"(
state = 'starting'
local frames = 0
local earth

-- The ship's own axis (1 x, 2 y, 3 z) in the frame it flies in.
local function axis(i)
	local function c(v) return ({ v.x, v.y, v.z })[i] end
	return Vector3(c(Engine.WorldSpaceToShipSpace(Vector3(1, 0, 0))),
		c(Engine.WorldSpaceToShipSpace(Vector3(0, 1, 0))), c(Engine.WorldSpaceToShipSpace(Vector3(0, 0, 1))))
end

local function report(what)
	local _, pos = Engine.GetBodyProjectedScreenPosition(Game.player)
	print(string.format('Glow: %s at %d %d', what, math.floor(pos.x), math.floor(pos.y)))
end

local steps = {}
function steps.starting()
	if Game.player:GetFlightState() == 'FLYING' then
		state = 'climbing'
	end
end
function steps.climbing()
	local p = Game.player
	if p:GetAltitudeRelTo(earth) > 2000 then
		if p:GetWheelState() == 0 then p:ToggleWheelState() end
		frames, state = 0, 'flying'
		return
	end
	p:SetVelocity(axis(2) * 20000)
end
function steps.flying()
	local p = Game.player
	frames = frames + 1
	p:SetVelocity(axis(3) * 3000)
	if p:GetHullTemperature() > 0.6 then
		print(string.format('Glow: hull heat %.3f', p:GetHullTemperature()))
		Game.SetTimeAcceleration('paused')
		frames, state = 0, 'hiding'
	elseif frames == 150 then
		print(string.format('Test failure: the hull is at %.3f after 150 frames of flight',
			p:GetHullTemperature()))
		state = 'failed'
	end
end
function steps.hiding()
	frames = frames + 1
	if frames == 3 then
		report('hot')
		state = 'hot'
	end
end
function steps.cooling()
	frames = frames + 1
	if frames == 3 then
		print(string.format('Glow: hull heat %.3f', Game.player:GetHullTemperature()))
		report('cool')
		state = 'cool'
	end
end

function advance.hot()
	Game.player:setprop('atmo_shield_cap', 1000000)
	Game.player:UpdateEquipStats()
	frames, state = 0, 'cooling'
end

Event.Register('onGameStart', function()
	earth = Game.player:GetDockedWith().path:GetSystemBody().parent.body
	Game.player:SetInvulnerable(true)
	Game.player:Undock()
	Game.SetWorldCamType('external')
	local world = handlers.WorldView
	local shown = { starting = true, climbing = true, flying = true, failed = true }
	handlers.WorldView = function(dt)
		if shown[state] then world(dt) end
		if steps[state] then steps[state]() end
	end
end)
)";

// How much of one colour channel `hot` gained over `cool` round (x, y).
long ChannelGained(const Image& cool, const Image& hot, int channel, int x, int y, int half) {
    return Gain(cool, hot, x, y, half, [channel](const uint8_t* p) { return int(p[channel]); });
}

TEST(ShipGlow, TheHullGlowsWhereTheAirMeetsIt) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("glow", StageModule("Lagos Spaceport") + ShipGlowModule);
    ASSERT_FALSE(home.Path().empty());
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    ProgramRun run(args, WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    ASSERT_TRUE(WaitForLogText(run, "Glow: hot at", 0)) << log();
    const Image hot = Screenshot(display, run);
    ASSERT_GT(hot.width, 0) << log();
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Glow: cool at", 0, 60)) << log();
    const Image cool = Screenshot(display, run);
    ASSERT_EQ(cool.width, hot.width) << log();

    int x = 0, y = 0;
    ASSERT_TRUE(ReportedAt(run, "Glow: hot", &x, &y)) << log();
    // Round the ship a warm light, red more than blue (the hull glows from
    // red through orange to white as it heats); far from it, the same view.
    const long red = ChannelGained(cool, hot, 0, x, y, 150), blue = ChannelGained(cool, hot, 2, x, y, 150);
    const long corner = ChannelGained(cool, hot, 0, 60, 60, 50);
    std::printf("Glow: gained round the ship red %ld, blue %ld; in a corner red %ld\n", red, blue, corner);
    EXPECT_GT(red, 5000);
    EXPECT_GT(red, blue);
    EXPECT_EQ(corner, 0);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
