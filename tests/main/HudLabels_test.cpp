// What the HUD and the sector map name for a player in the running program,
// read off their drawing by a mod's module and off screenshots: every
// ring's name placed, clear of every ring, arrow and other name, while a
// crowd of ships is in view, five containers of five goods close together
// under one ring, the combat target's arrow with its name behind it, clear
// of the radar when the target lies below or behind, a hit notice of a bolt
// or a missile that names the shooter after it is gone, and star names on
// the sector map that no star's dot covers.

#include "HudTextProbe.h"
#include "PngImage.h"
#include "ProgramRun.h"
#include "ProgramScreenshot.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// Checks, after each frame's HUD, that no label the markers drew (a filled
// box behind a text) meets a ring, an arrow or another label, each read from
// what was drawn: "Label over ring: <text>" (or "arrow", "label") once per
// text, and `labelCheck.labels`, the labels checked. Put after the text
// probe.
const char* const LabelCheck = R"(
local labelCheck = { rings = {}, arrows = {}, boxes = {}, labels = 0, reported = {} }
do
	local circle, triangle, rect, text = ui.AddCircle, ui.AddTriangleFilled, ui.AddRectFilled, ui.AddText
	local box
	ui.AddCircle = function(c, r, colour, segments, thickness, ...)
		table.insert(labelCheck.rings, { c = c, r = r + (thickness or 1) * 0.5 })
		return circle(c, r, colour, segments, thickness, ...)
	end
	ui.AddTriangleFilled = function(a, b, c, ...)
		table.insert(labelCheck.arrows, { a, b, c })
		return triangle(a, b, c, ...)
	end
	ui.AddRectFilled = function(min, max, ...)
		box = { min = min, max = max }
		return rect(min, max, ...)
	end
	ui.AddText = function(p, c, t, ...)
		if box and type(t) == 'string' then
			box.text = t
			table.insert(labelCheck.boxes, box)
		end
		box = nil
		return text(p, c, t, ...)
	end
end
local function ringMeets(ring, b)
	local x = math.max(b.min.x, math.min(b.max.x, ring.c.x))
	local y = math.max(b.min.y, math.min(b.max.y, ring.c.y))
	return (x - ring.c.x) ^ 2 + (y - ring.c.y) ^ 2 < ring.r ^ 2
end
-- Whether the triangle and the box overlap: no axis of the box's sides or
-- the triangle's edges separates them.
local function arrowMeets(t, b)
	local corners = { b.min, Vector2(b.max.x, b.min.y), b.max, Vector2(b.min.x, b.max.y) }
	local axes = { Vector2(1, 0), Vector2(0, 1) }
	for i = 1, 3 do
		local e = t[i % 3 + 1] - t[i]
		table.insert(axes, Vector2(-e.y, e.x))
	end
	for _, axis in ipairs(axes) do
		local function span(points)
			local lo, hi = math.huge, -math.huge
			for _, p in ipairs(points) do
				local v = p.x * axis.x + p.y * axis.y
				lo, hi = math.min(lo, v), math.max(hi, v)
			end
			return lo, hi
		end
		local lo1, hi1 = span(t)
		local lo2, hi2 = span(corners)
		if hi1 <= lo2 or hi2 <= lo1 then return false end
	end
	return true
end
local function report(what, text)
	if not labelCheck.reported[what .. text] then
		labelCheck.reported[what .. text] = true
		print('Label over ' .. what .. ': ' .. text)
	end
end
-- Called once the HUD of the frame is drawn.
function labelCheck.Frame()
	for i, b in ipairs(labelCheck.boxes) do
		for _, ring in ipairs(labelCheck.rings) do
			if ringMeets(ring, b) then report('ring', b.text) end
		end
		for _, t in ipairs(labelCheck.arrows) do
			if arrowMeets(t, b) then report('arrow', b.text) end
		end
		for j = i + 1, #labelCheck.boxes do
			local o = labelCheck.boxes[j]
			if b.min.x < o.max.x and o.min.x < b.max.x and b.min.y < o.max.y and o.min.y < b.max.y then
				report('label', b.text)
			end
		end
	end
	labelCheck.labels = labelCheck.labels + #labelCheck.boxes
	labelCheck.rings, labelCheck.arrows, labelCheck.boxes = {}, {}, {}
end
)";

// The steps of a game started in orbit round Phobos, run by the "game"
// handler after each frame's view, the labels checked in every frame: a
// crowd of couriers in view, each named apart, round one 1.5 km away, the
// rings checked for 10 frames, then the crowd explodes; five containers in
// view for 10 frames; a courier off screen right of the ship, then one
// below in front of it, then one below behind it, each the combat target
// for 4 frames, the arrow's tip and its name's box reported ("Arrow below:
// tip x y label x0 y0 x1 y1"); a courier attacks the player and, once a
// shot of its has hit, explodes as it fires the next, and the first hit
// after is reported; a courier 60 to 80 m away launches a missile at the
// player and explodes at once, and the missile's hit is reported (its
// launcher's loss sets it off); then the sector map, moved to a crowded
// sector 80 ly from Sol, with and without every system's name, and the
// game quits.
// Ships are picked where they lie at their spawn, others exploding at once.
const char* const PhobosSteps = R"(
local Input = require 'Input'
local Space = require 'Space'
local SystemPath = require 'SystemPath'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

local state, frames, since, tries = 'crowding', 0, nil, 0
local crowd, target, arrow, label = {}, nil, nil, nil
local cases = { 'right', 'below', 'behind' }
-- Five containers of five goods, spawned 1.2 km away and 4 to 10 m apart.
local goods = { 'carbon_ore', 'chemicals', 'computers', 'consumer_goods', 'air_processors' }
local containers = {}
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
	right = function(onScreen, _, direction, behind)
		return not onScreen and not behind and direction.x > 0.93 * math.sqrt(direction.x ^ 2 + direction.y ^ 2)
	end,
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
		state, frames = 'loading', 0
	end
end
-- A plain value names a container by its cargo.
local function cargo(name)
	return { GetName = function() return name end }
end
function steps.loading(player)
	frames = frames + 1
	if frames == 1 then
		for _ = 1, 300 do
			local first = Space.SpawnCargoNear(cargo(goods[1]), player, 1200, 1200)
			local onScreen, pos = Engine.ProjectRelPosition(first:GetPositionRelTo(player))
			if onScreen and pos.x > 200 and pos.x < 760 and pos.y > 150 and pos.y < 450 then
				containers = { first }
				break
			end
		end
		if #containers == 0 then print('Test failure: no container in view') state = 'done' return end
		for i = 2, #goods do
			table.insert(containers, Space.SpawnCargoNear(cargo(goods[i]), containers[1], 4, 10))
		end
	elseif frames == 11 then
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
steps.aimed = steps.firing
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
		print(string.format('Labels checked: %d', labelCheck.labels))
		Game.SetView('SectorView')
		state, frames = 'mapping', 0
	end
end
-- The map at rest on a system of a crowded sector 80 ly from Sol with every
-- system's name, the names hidden ("Map names hidden") until the keypad's
-- divide key is let go, then shown ("Map names shown") until it is again:
-- the test takes a screenshot of each.
local crowded, centred = SystemPath.New(0, 10, 0, 0), nil
local function keyLetGo()
	return ui.IsKeyReleased(Input.keys.kp_divide)
end
function steps.mapping()
	frames = frames + 1
	local map = Game.sectorView:GetMap()
	if frames == 1 then
		map:SetDrawUninhabitedLabels(true)
		map:SetLabelsVisibility(true)
		map:GotoSystemPath(crowded)
	elseif not centred then
		centred = map:IsCenteredOn(crowded) and frames
		if frames > 900 then print('Test failure: the map never came to the system') state = 'done' end
	elseif frames == centred + 150 then
		-- Moved on by then by less than a pixel's width a frame.
		print('Map names hidden')
	elseif frames > centred + 150 and keyLetGo() then
		map:SetLabelsVisibility(false)
		state, frames = 'named', 0
	end
end
function steps.named()
	frames = frames + 1
	if frames == 3 then
		local m = ui.GetMousePos()
		print(string.format('Map names shown, mouse at %d %d', m.x, m.y))
	end
	if frames > 3 and keyLetGo() then state = 'done' end
end
function steps.done()
	Engine.Quit()
end

-- The attacker's first shots may miss while it turns: it is gone as it
-- fires once one has hit, the next then hitting as well.
Event.Register('onShipFiring', function(ship)
	if state == 'aimed' and ship == attacker then
		attacker:Explode()
		print('Hits: the firer is gone')
		since, state = Game.time, 'gone'
	end
end)
Event.Register('onShipHit', function(ship, by)
	if state == 'firing' and ship == Game.player and by == attacker then
		state = 'aimed'
	elseif state == 'gone' and ship == Game.player and not (by and by:exists()) then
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
		if state ~= 'mapping' and state ~= 'named' and state ~= 'done' then labelCheck.Frame() end
		if steps[state] then steps[state](player) end
	end
end)
)";

// A star's dot on the map: the box round a patch of bright pixels in a
// screenshot of the map without names, corners included.
struct Dot {
    int x0, y0, x1, y1;
};

// The dots right of x = `left` (the map's panel is left of it): patches of
// pixels bright in some colour, at most 40 px across and filling at least
// a third of their box, which lines are not.
std::vector<Dot> Dots(const Image& image, int left) {
    const auto bright = [&image](int x, int y) {
        const uint8_t* p = image.At(x, y);
        return std::max({p[0], p[1], p[2]}) >= 150;
    };
    std::vector<bool> seen(size_t(image.width) * image.height, false);
    std::vector<Dot> dots;
    for (int y = 0; y < image.height; ++y)
        for (int x = left; x < image.width; ++x) {
            if (seen[size_t(y) * image.width + x] || !bright(x, y))
                continue;
            Dot dot{x, y, x, y};
            int area = 0;
            std::vector<std::pair<int, int>> open = {{x, y}};
            seen[size_t(y) * image.width + x] = true;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                ++area;
                dot = {std::min(dot.x0, px), std::min(dot.y0, py), std::max(dot.x1, px),
                       std::max(dot.y1, py)};
                for (const auto& [nx, ny] :
                     {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (nx < left || ny < 0 || nx >= image.width || ny >= image.height ||
                        seen[size_t(ny) * image.width + nx] || !bright(nx, ny))
                        continue;
                    seen[size_t(ny) * image.width + nx] = true;
                    open.push_back({nx, ny});
                }
            }
            const int w = dot.x1 - dot.x0 + 1, h = dot.y1 - dot.y0 + 1;
            if (w <= 40 && h <= 40 && area >= 4 && 3 * area >= w * h)
                dots.push_back(dot);
        }
    return dots;
}

// Whether the pixel changed between the map without names and with them: a
// name's pixel.
bool NamePixel(const Image& bare, const Image& named, int x, int y) {
    const uint8_t *a = bare.At(x, y), *b = named.At(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
}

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
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home(
        "hudlabels", StartInOrbitModule("Phobos") + HudTextProbeModule + RingCheck + LabelCheck + PhobosSteps,
        ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    // The sector map without its names and with them, a key pressed to show
    // them and then to end the game.
    ASSERT_TRUE(WaitForLogText(run, "Map names hidden", 0, 3 * ProgramDeadlineSeconds)) << run.Report();
    const Image bare = Screenshot(display, run);
    const size_t pressed = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    ASSERT_TRUE(WaitForLogText(run, "Map names shown", pressed, Due{0, 30})) << run.Report();
    const Image named = Screenshot(display, run);
    int mouseX = 0, mouseY = 0;
    ASSERT_TRUE(ReportedAt(run, "Map names shown, mouse", &mouseX, &mouseY));
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_EQ(log.find(TestFailureLine), std::string::npos) << log;

    // Every ring named, in a crowd of them.
    int checked = 0, most = 0;
    ASSERT_TRUE(RingsChecked(log, checked, most)) << log;
    EXPECT_EQ(checked, 10);
    EXPECT_GE(most, 8);
    EXPECT_EQ(log.find("Ring unnamed: "), std::string::npos) << log;

    // No label over a ring, the arrow or another label, in every frame
    // round the crowd, the containers and the arrow.
    const size_t labels = log.find("Labels checked: ");
    ASSERT_NE(labels, std::string::npos) << log;
    EXPECT_GT(std::atoi(log.c_str() + labels + 16), 50) << log.substr(labels, 40);
    EXPECT_EQ(log.find("Label over "), std::string::npos) << log;

    // Five containers of five goods close together: one ring, named by one
    // of them and the count of the others.
    bool merged = false;
    for (const char* good : {"Carbon ore", "Chemicals", "Computers", "Consumer goods", "Air processors"})
        merged = merged || log.find(std::string("HUD text: ") + good + " +4  ") != std::string::npos;
    EXPECT_TRUE(merged) << log;

    // The arrow at the right edge with its name behind it, to its left; below
    // or behind, the arrow and its name clear of the radar, the arrow on the
    // bottom half, towards the target.
    for (const std::string which : {"right", "below", "behind"}) {
        SCOPED_TRACE(which);
        const std::string line = "Arrow " + which + ": ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        int tx = 0, ty = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at + line.size(), "tip %d %d label %d %d %d %d", &tx, &ty, &x0,
                              &y0, &x1, &y1),
                  6);
        if (which == "right") {
            EXPECT_GT(tx, 800);
            EXPECT_LT(x1, tx) << "name at " << x0 << " " << y0 << " " << x1 << " " << y1;
            continue;
        }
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

    // Star names shown on the sector map, no star's dot over one: no pixel
    // inside a dot's box (but its edge) changes when the names show.
    ASSERT_EQ(bare.width, named.width);
    ASSERT_EQ(bare.height, named.height);
    constexpr int panelRight = 340;
    long names = 0;
    for (int y = 0; y < named.height; ++y)
        for (int x = panelRight; x < named.width; ++x)
            names += NamePixel(bare, named, x, y);
    EXPECT_GT(names, 3000);
    const std::vector<Dot> dots = Dots(bare, panelRight);
    EXPECT_GT(dots.size(), 20u);
    for (const Dot& dot : dots) {
        // A star the mouse is on (or on its name) is highlighted over its dot.
        if (std::abs((dot.x0 + dot.x1) / 2 - mouseX) < 40 && std::abs((dot.y0 + dot.y1) / 2 - mouseY) < 40)
            continue;
        int covered = 0;
        for (int y = dot.y0 + 1; y < dot.y1; ++y)
            for (int x = dot.x0 + 1; x < dot.x1; ++x)
                covered += NamePixel(bare, named, x, y);
        EXPECT_EQ(covered, 0) << "a name at the dot " << dot.x0 << " " << dot.y0 << " " << dot.x1 << " "
                              << dot.y1;
    }
}

} // namespace
