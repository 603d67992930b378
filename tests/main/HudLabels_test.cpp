// What the HUD and the sector map name for a player in the running program,
// read off their drawing by a mod's module: every ring's name placed while
// a crowd of ships is in view, the combat target's arrow and its name
// clear of the radar when the target lies below or behind, a hit notice of
// a bolt or a missile that names the shooter after it is gone, and star names on the sector map
// that never cover one another.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks, after each frame's HUD, that every ring the markers drew has the
// name of one of its bodies drawn too: "Ring unnamed: <name>" once per
// body, and `ringCheck.most`, the most rings drawn in one frame. Put after
// the text probe.
const char* const RingCheck = R"(
local ui = require 'CvGui'
local bodyName = require 'cvgui.bodyname'
local ringCheck = { texts = {}, frames = 0, most = 0, reported = {} }
do
	local addText = ui.AddText
	ui.AddText = function(p, c, t, ...)
		if type(t) == 'string' then table.insert(ringCheck.texts, t) end
		return addText(p, c, t, ...)
	end
end
local function named(body)
	local name = bodyName(body)
	for _, t in ipairs(ringCheck.texts) do
		if t:sub(1, #name) == name then return true end
	end
	return false
end
-- Called once the HUD of the frame is drawn.
function ringCheck.Frame()
	local groups = ui.GetProjectedBodiesGrouped(24, 1e6)
	ringCheck.frames, ringCheck.most = ringCheck.frames + 1, math.max(ringCheck.most, #groups)
	for _, group in ipairs(groups) do
		local any = false
		for _, body in ipairs(group.bodies) do any = any or named(body) end
		local name = bodyName(group.mainBody)
		if not any and not ringCheck.reported[name] then
			ringCheck.reported[name] = true
			print('Ring unnamed: ' .. name)
		end
	end
	ringCheck.texts = {}
end
)";

// The steps of a game started in orbit round Phobos, run by the "game"
// handler after each frame's view: a crowd of couriers in view, each named
// apart, round one 1.5 km away, the rings checked for 10 frames, then the
// crowd explodes; a courier off screen below the ship in front of it, then
// one below behind it, each the combat target for 4 frames, the arrow's tip
// and its name's box reported ("Arrow below: tip x y label x0 y0 x1 y1"); a
// courier attacks the player and explodes as soon as it fires, and the
// first hit after is reported; a courier 60 to 80 m away launches a missile
// at the player and explodes at once, and the missile's hit is reported
// (its launcher's loss sets it off); then the sector map shows every system's
// name, moved to a crowded sector 80 ly from Sol, and the game quits.
// Ships are picked where they lie at their spawn, others exploding at once.
const char* const PhobosSteps = R"(
local Space = require 'Space'
local SystemPath = require 'SystemPath'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

local state, frames, since, tries = 'crowding', 0, nil, 0
local crowd, target, arrow, label = {}, nil, nil, nil
local cases = { 'below', 'behind' }
local attacker

do
	local addText, triangle = ui.AddText, ui.AddTriangleFilled
	ui.AddTriangleFilled = function(a, ...)
		arrow = a
		return triangle(a, ...)
	end
	ui.AddText = function(p, c, t, ...)
		if target and type(t) == 'string' and t:sub(1, 7) == 'Courier' then
			label = { min = p, max = p + ui.CalcTextSize(t) }
		end
		return addText(p, c, t, ...)
	end
end

-- The first courier spawned within that distance of the body (km) that
-- the condition holds for, given its projection; nil after 300 tries.
local function spawnWhere(near, from, to, holds)
	for _ = 1, 300 do
		local ship = Space.SpawnShipNear('courier', near, from, to)
		if holds(Engine.ProjectRelPosition(ship:GetPositionRelTo(Game.player))) then return ship end
		ship:Explode()
	end
end

-- Whether the projection (on screen, position, direction, behind) lies
-- off screen, the way the arrow points far enough down to meet the radar,
-- in front of the camera or behind it.
local function below(onScreen, _, direction)
	return not onScreen and direction.y > 0.93 * math.sqrt(direction.x ^ 2 + direction.y ^ 2)
end
local lies = {
	below = function(onScreen, pos, direction, behind)
		return below(onScreen, pos, direction) and not behind
	end,
	behind = function(onScreen, pos, direction, behind)
		return below(onScreen, pos, direction) and behind
	end,
}

local steps = {}
function steps.crowding(player)
	frames = frames + 1
	if frames == 1 then
		local middle = spawnWhere(player, 1.5, 1.5, function(onScreen, pos)
			return onScreen and pos.x > 200 and pos.x < 760 and pos.y > 150 and pos.y < 450
		end)
		if not middle then print('Test failure: no courier in view') state = 'done' return end
		crowd = { middle }
		for _ = 1, 60 do table.insert(crowd, Space.SpawnShipNear('courier', middle, 0.05, 0.3)) end
		for i, ship in ipairs(crowd) do ship:SetLabel(string.format('Crowd %02d', i)) end
		return
	end
	ringCheck.Frame()
	if frames == 11 then
		print(string.format('Rings checked: %d frames, at most %d rings', ringCheck.frames, ringCheck.most))
		for _, ship in ipairs(crowd) do ship:Explode() end
		state = 'aiming'
	end
end
function steps.aiming(player)
	target = spawnWhere(player, 0.3, 0.5, lies[cases[1]])
	if not target then print('Test failure: no courier ' .. cases[1]) state = 'done' return end
	player:SetCombatTarget(target)
	arrow, label, frames = nil, nil, 0
	state = 'pointing'
end
function steps.pointing(player)
	frames = frames + 1
	if frames < 4 then
		arrow, label = nil, nil
		return
	end
	if not arrow or not label then print('Test failure: no arrow with a name') state = 'done' return end
	print(string.format('Arrow %s: tip %d %d label %d %d %d %d', cases[1], arrow.x, arrow.y,
		label.min.x, label.min.y, label.max.x, label.max.y))
	player:SetCombatTarget(nil)
	target = nil
	table.remove(cases, 1)
	state = #cases > 0 and 'aiming' or 'attacking'
end
function steps.attacking(player)
	tries = tries + 1
	if tries > 6 then print('Test failure: no hit after the firer was gone') state = 'done' return end
	attacker = Space.SpawnShipNear('courier', player, 0.3, 0.4)
	Weapons.FitGuns(attacker, Weapons.pulse_laser)
	attacker:AIKill(player)
	since, state = Game.time, 'firing'
end
function steps.firing()
	if Game.time > since + 20 then state = 'attacking' end
end
function steps.gone()
	if Game.time > since + 4 then state = 'attacking' end
end
function steps.noticed()
	frames = frames + 1
	if frames == 10 then state, tries = 'launching', 0 end
end
function steps.launching(player)
	tries = tries + 1
	if tries > 6 then print('Test failure: no missile hit after the launcher was gone') state = 'done' return end
	attacker = Space.SpawnShipNear('courier', player, 0.06, 0.08)
	attacker:SpawnMissile(Weapons.missile_launcher, player)
	attacker:Explode()
	since, state = Game.time, 'launched'
end
function steps.launched()
	if Game.time > since + 4 then state = 'launching' end
end
function steps.missileNoticed()
	frames = frames + 1
	if frames == 10 then
		Game.SetView('SectorView')
		state, frames = 'mapping', 0
	end
end
function steps.mapping()
	frames = frames + 1
	local map = Game.sectorView:GetMap()
	if frames == 1 then
		map:SetDrawUninhabitedLabels(true)
		map:GotoSectorPath(SystemPath.New(0, 10, 0))
	end
	if frames < 12 then return end
	local shown = map:GetShownStarNames()
	print(string.format('Sector map names: %d', #shown))
	for i, a in ipairs(shown) do
		for j = i + 1, #shown do
			local b = shown[j]
			if a.min.x < b.max.x and b.min.x < a.max.x and a.min.y < b.max.y and b.min.y < a.max.y then
				print('Sector map names overlap: ' .. a.name .. ' and ' .. b.name)
			end
		end
	end
	state = 'done'
end
function steps.done()
	Engine.Quit()
end

Event.Register('onShipFiring', function(ship)
	if state == 'firing' and ship == attacker then
		attacker:Explode()
		print('Hits: the firer is gone')
		since, state = Game.time, 'gone'
	end
end)
Event.Register('onShipHit', function(ship, by)
	if state == 'gone' and ship == Game.player and not (by and by:exists()) then
		hudProbe.Forget()
		print('Hits: hit after its firer was gone')
		state, frames = 'noticed', 0
	elseif state == 'launched' and ship == Game.player and not (by and by:exists()) then
		hudProbe.Forget()
		print('Hits: missile hit after its launcher was gone')
		state, frames = 'missileNoticed', 0
	end
end)

Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	local game = handlers.game
	handlers.game = function(dt)
		game(dt)
		if steps[state] then steps[state](player) end
	end
end)
)";

// The most rings in one frame and the frames checked, from the log; false
// when the check did not end.
bool RingsChecked(const std::string& log, int& frames, int& most) {
    const size_t at = log.find("Rings checked: ");
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at, "Rings checked: %d frames, at most %d rings", &frames, &most) == 2;
}

// The radar of a 960x600 window: 260 x 180 px, centred, 10 px over the
// bottom edge.
constexpr int kRadarX0 = 350, kRadarY0 = 410, kRadarX1 = 610, kRadarY1 = 590;

bool MeetsRadar(int x0, int y0, int x1, int y1) {
    return x0 < kRadarX1 && kRadarX0 < x1 && y0 < kRadarY1 && kRadarY0 < y1;
}

TEST(HudLabels, RingsArrowHitNoticeAndSectorMapNamesAtPhobos) {
    const TestUserFolder home("hudlabels",
                              StartInOrbitModule("Phobos") + HudTextProbeModule + RingCheck + PhobosSteps,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(3 * ProgramDeadlineSeconds), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;

    // Every ring named, in a crowd of them.
    int checked = 0, most = 0;
    ASSERT_TRUE(RingsChecked(log, checked, most)) << log;
    EXPECT_EQ(checked, 10);
    EXPECT_GE(most, 8);
    EXPECT_EQ(log.find("Ring unnamed: "), std::string::npos) << log;

    // The arrow and its name clear of the radar, the arrow on the bottom
    // half, towards the target.
    for (const char* which : {"below", "behind"}) {
        SCOPED_TRACE(which);
        const std::string line = std::string("Arrow ") + which + ": ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        int tx = 0, ty = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at + line.size(), "tip %d %d label %d %d %d %d", &tx, &ty, &x0,
                              &y0, &x1, &y1),
                  6);
        EXPECT_GT(ty, 300);
        EXPECT_FALSE(MeetsRadar(tx - 18, ty - 18, tx + 18, ty + 18)) << "arrow at " << tx << " " << ty;
        EXPECT_FALSE(MeetsRadar(x0, y0, x1, y1)) << "name at " << x0 << " " << y0 << " " << x1 << " " << y1;
    }

    // The hit of a bolt or a missile after the courier that fired it
    // exploded names it.
    for (const char* line :
         {"Hits: hit after its firer was gone", "Hits: missile hit after its launcher was gone"}) {
        SCOPED_TRACE(line);
        const size_t hit = log.find(line);
        ASSERT_NE(hit, std::string::npos) << log;
        const size_t notice = log.find("HUD text: Hit", hit);
        ASSERT_NE(notice, std::string::npos) << log.substr(hit);
        EXPECT_EQ(log.compare(notice, 24, "HUD text: Hit by Courier"), 0) << log.substr(notice, 40);
    }

    // Star names shown on the sector map, none over another.
    int names = 0;
    const size_t map = log.find("Sector map names: ");
    ASSERT_NE(map, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + map, "Sector map names: %d", &names), 1);
    EXPECT_GT(names, 5);
    EXPECT_EQ(log.find("Sector map names overlap: "), std::string::npos) << log.substr(map);
}

} // namespace
