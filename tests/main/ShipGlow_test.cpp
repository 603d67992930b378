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
// climbs well clear of the ground, hovers while it turns its tail to the sky,
// then flies tail first straight up, fast, with the gear down: its tail meets
// the air. Going away from the ground the terrain mostly loses detail. Once
// the hull is hot the game pauses, the HUD goes and the camera is put back
// behind the ship (in flight it trails the ship's turns, and would go on
// turning while paused): the glowing view. F6 then fits a heat shield that
// takes the hull's heat to nothing, and 3 frames on: the same view without
// the glow.
// Each report gives the rectangle the ship covers on the screen. A ship that
// does not take off, climb, turn or get hot within its game time fails the
// test at once.
const char* const ShipGlowModule = R"(
state = 'starting'
hudShown.starting, hudShown.climbing, hudShown.turning, hudShown.flying = true, true, true, true
-- The planet, and the way up from its ground where the ship took off.
local earth, up
-- The game time by which the step the module is at must be done.
local due

-- The ship's own axis (1 x, 2 y, 3 z) in the frame it flies in.
local function axis(i)
	local function c(v) return ({ v.x, v.y, v.z })[i] end
	return Vector3(c(Engine.WorldSpaceToShipSpace(Vector3(1, 0, 0))),
		c(Engine.WorldSpaceToShipSpace(Vector3(0, 1, 0))), c(Engine.WorldSpaceToShipSpace(Vector3(0, 0, 1))))
end

local function step(to, seconds)
	enter(to)
	due = Game.time + seconds
end

local function overdue(what)
	if Game.time < due then return false end
	print(string.format('Test failure: %s (hull heat %.3f, altitude %.0f m)', what,
		Game.player:GetHullTemperature(), Game.player:GetAltitudeRelTo(earth)))
	enter('failed')
	return true
end

-- The corners of a cube round the ship as wide as its radius, projected.
local function report(what)
	local r = Game.player:GetPhysicalRadius()
	local x0, y0, x1, y1 = math.huge, math.huge, -math.huge, -math.huge
	for _, x in ipairs({ -r, r }) do
		for _, y in ipairs({ -r, r }) do
			for _, z in ipairs({ -r, r }) do
				local _, pos = Engine.ProjectRelPosition(Vector3(x, y, z))
				x0, y0 = math.min(x0, pos.x), math.min(y0, pos.y)
				x1, y1 = math.max(x1, pos.x), math.max(y1, pos.y)
			end
		end
	end
	print(string.format('Glow: %s at %d %d %d %d (hull heat %.3f)', what, math.floor(x0), math.floor(y0),
		math.ceil(x1), math.ceil(y1), Game.player:GetHullTemperature()))
end

function steps.starting()
	if Game.player:GetFlightState() == 'FLYING' then
		up = axis(2)
		step('climbing', 10)
	else
		overdue('the ship did not take off')
	end
end
function steps.climbing()
	local p = Game.player
	if p:GetAltitudeRelTo(earth) > 2000 then
		if p:GetWheelState() == 0 then p:ToggleWheelState() end
		p:SetRotationDamping(false)
		step('turning', 20)
	elseif not overdue('the ship did not climb to 2 km') then
		p:SetVelocity(up * 2000)
	end
end
-- Tail up, with nothing to damp the turn.
function steps.turning()
	local p = Game.player
	p:SetVelocity(Vector3(0, 0, 0))
	if axis(3):dot(up) > 0.85 then
		p:SetAngVelocity(Vector3(0, 0, 0))
		step('flying', 10)
	elseif not overdue('the ship did not turn its tail up') then
		p:SetAngVelocity(axis(1) * -3)
	end
end
function steps.flying()
	local p = Game.player
	if p:GetHullTemperature() > 0.6 then
		pauseThen(function()
			Game.SetWorldCamType('external')
			enter('hiding')
		end)
	elseif not overdue('the hull did not get hot') then
		p:SetVelocity(axis(3) * 3000)
	end
end
steps.hiding = afterFrames(3, function()
	report('hot')
	enter('hot')
end)
steps.cooling = afterFrames(3, function()
	report('cool')
	enter('cool')
end)

function advance.hot()
	Game.player:setprop('atmo_shield_cap', 1000000)
	Game.player:UpdateEquipStats()
	enter('cooling')
end

Event.Register('onGameStart', function()
	earth = Game.player:GetDockedWith().path:GetSystemBody().parent.body
	Game.player:SetInvulnerable(true)
	Game.player:Undock()
	Game.SetWorldCamType('external')
	step('starting', 60)
end)
)";

// A rectangle of the screen, corners included.
struct ScreenRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The ship's rectangle a report "Glow: <what> at X0 Y0 X1 Y1" gave, widened
// by a few pixels for the rounding of the projection.
bool ReportedRect(const ProgramRun& run, const std::string& what, ScreenRect* rect) {
    const std::string log = run.UserFile("output.txt");
    const std::string line = "Glow: " + what + " at ";
    const size_t at = log.rfind(line);
    if (at == std::string::npos || std::sscanf(log.c_str() + at + line.size(), "%d %d %d %d", &rect->x0,
                                               &rect->y0, &rect->x1, &rect->y1) != 4)
        return false;
    *rect = {rect->x0 - 4, rect->y0 - 4, rect->x1 + 4, rect->y1 + 4};
    return true;
}

// What two screenshots of one view show apart: inside the rectangle, how
// much one colour channel `hot` gained over `cool`, pixel by pixel; outside
// it, how many pixels differ at all.
struct ViewChange {
    long redGained = 0, blueGained = 0;
    long unlikeOutside = 0;
    ScreenRect outsideBounds{1 << 30, 1 << 30, -1, -1};
};

ViewChange Compare(const Image& cool, const Image& hot, const ScreenRect& ship) {
    ViewChange change;
    for (int y = 0; y < hot.height; ++y)
        for (int x = 0; x < hot.width; ++x) {
            const uint8_t *c = cool.At(x, y), *h = hot.At(x, y);
            if (ship.Holds(x, y)) {
                change.redGained += std::max(0, int(h[0]) - int(c[0]));
                change.blueGained += std::max(0, int(h[2]) - int(c[2]));
            } else if (!std::equal(c, c + 3, h)) {
                ++change.unlikeOutside;
                ScreenRect& b = change.outsideBounds;
                b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
            }
        }
    return change;
}

TEST(ShipGlow, TheHullGlowsWhereTheAirMeetsIt) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("glow", StageModule("Lagos Spaceport") + PausedViewSteps + ShipGlowModule);
    ASSERT_FALSE(home.Path().empty());
    // The module looks at the hull's heat once a frame, and flying up through
    // ever thinner air the heat rises and falls again within a few hundred
    // steps: the game's own 3 steps a frame at most, lest a loaded machine's
    // long frames step past the heat (or far beyond it) unseen.
    std::vector<std::string> args = WindowedGameArgs("-game", 3);
    args.push_back("MusicMuted=1");
    ProgramRun run(args, WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    const StagedViews views = ScreenshotsAcrossStep(display, run, "Glow: hot at", "Glow: cool at");
    ASSERT_GT(views.first.width, 0) << log();
    ASSERT_EQ(views.second.width, views.first.width) << log();
    ScreenRect ship;
    ASSERT_TRUE(ReportedRect(run, "hot", &ship)) << log();

    // Away from the ship the hot and the cool view must be one view: else
    // what the ship shows apart is not the glow alone. A few dozen pixels
    // scattered over the screen may differ between two paused frames; a view
    // that moved or whose terrain changed differs in a hundred thousand and
    // more.
    const ViewChange change = Compare(views.second, views.first, ship);
    std::printf("Glow: ship at %d %d - %d %d gained red %ld, blue %ld; %ld pixels unlike outside it\n",
                ship.x0, ship.y0, ship.x1, ship.y1, change.redGained, change.blueGained,
                change.unlikeOutside);
    const ScreenRect& b = change.outsideBounds;
    ASSERT_LT(change.unlikeOutside, 1000) << "the paused view changed away from the ship, within " << b.x0
                                          << " " << b.y0 << " - " << b.x1 << " " << b.y1;
    // On the ship a warm light, red more than blue (the hull glows from red
    // through orange to white as it heats).
    EXPECT_GT(change.redGained, 5000);
    EXPECT_GT(change.redGained, change.blueGained);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
