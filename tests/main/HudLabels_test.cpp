// What the HUD and the sector map name for a player in the running program,
// read off their drawing by a mod's module and off screenshots: in a crowd
// of ships seen from inside the ship and from outside, every ring named,
// each name paired with its ring (beside it or joined by a line that
// crosses no ring, line or name); the HUD's text over what the markers
// draw; five containers of five goods close together under one ring; the
// combat target's arrow pointing its way with its name behind it, clear of
// the radar when the target lies below or behind; a hit notice of a bolt or
// a missile that names the shooter after it is gone; and star names on the
// sector map that no star's dot covers.

#include "HudMarkCheck.h"
#include "HudTextProbe.h"
#include "OutsideArrow.h"
#include "PngImage.h"
#include "ProgramRun.h"
#include "ProgramScreenshot.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The steps of a game started in orbit round Phobos, run by the "game"
// handler after each frame's view, the HUD's marks checked in the frames
// round a crowd, containers and arrows: a crowd of 31 couriers of long
// names in view round one 1.5 km away, checked for 10 frames from inside
// the ship and 10 from outside, then the crowd explodes; the markers'
// window painted red over the HUD's text window ("HUD text at x0 y0 x1 y1")
// until the keypad's divide key is let go; five containers in view for 10
// frames; a courier off screen right of the ship, then one below in front
// of it, then one below behind it, each the combat target for 4 frames, the
// arrow's tip and its name's box reported ("Arrow below: tip x y label x0
// y0 x1 y1"), and the first again with a courier whose ring lies under
// where the name was ("Arrow right over a ring at x y: label x0 y0 x1 y1");
// the arrow from outside the ship (OutsideArrow.h); a courier attacks the player and, once a shot of its
// has hit, explodes as it fires the next, and the first hit after is
// reported; a courier 60 to 80 m away launches a missile at the player and
// explodes at once, and the missile's hit is reported (its launcher's loss
// sets it off); then the sector map, moved to a crowded sector 80 ly from
// Sol, with and without every system's name, and the game quits. Ships are
// picked where they lie at their spawn, others exploding at once.
const char* const PhobosSteps = R"(
local Input = require 'Input'
local Space = require 'Space'
local SystemPath = require 'SystemPath'
local Weapons = require 'Weapons'
local hudspace = require 'cvgui.hudspace'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers

local state, frames, since, tries = 'crowding', 0, nil, 0
local crowd, target, arrow, label = {}, nil, nil, nil
-- The courier whose ring lies under the arrow's name as it was first placed,
-- and how many were spawned.
local ringed, ringings = nil, 0
-- The centres of the rings drawn in the frame.
local rings = {}
local cases = { 'right', 'below', 'behind' }
-- Five containers of five goods, spawned 1.2 km away and 4 to 10 m apart.
local goods = { 'carbon_ore', 'chemicals', 'computers', 'consumer_goods', 'air_processors' }
local containers = {}
local attacker
-- The HUD's text window while the markers' window is painted red over it.
local painted

do
	local addText, triangle, circle = ui.AddText, ui.AddTriangleFilled, ui.AddCircle
	ui.AddCircle = function(c, ...)
		table.insert(rings, c)
		return circle(c, ...)
	end
	ui.AddTriangleFilled = function(a, b, c, ...)
		arrow = { a, b, c }
		return triangle(a, b, c, ...)
	end
	ui.AddText = function(p, c, t, ...)
		if target and type(t) == 'string' and t:sub(1, 7) == 'Courier' then
			label = { min = p, max = p + ui.CalcTextSize(t) }
		end
		return addText(p, c, t, ...)
	end
end

local function keyLetGo()
	return ui.IsKeyReleased(Input.keys.kp_divide)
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
-- The states in which the HUD's marks are checked each frame.
local checked = { crowding = true, loading = true, pointing = true }
function steps.crowding(player)
	frames = frames + 1
	if frames == 1 then
		local middle = spawnWhere(player, 1.5, 1.5, function(onScreen, pos)
			return onScreen and pos.x > 200 and pos.x < 760 and pos.y > 150 and pos.y < 450
		end)
		if not middle then print('Test failure: no courier in view') state = 'done' return end
		crowd = { middle }
		for _ = 2, 31 do table.insert(crowd, Space.SpawnShipNear('courier', middle, 0.05, 0.3)) end
		for i, ship in ipairs(crowd) do ship:SetLabel(string.format('Long Haul Freighter Number %02d of the Guild', i)) end
		print('Crowd in view')
	elseif frames == 11 then
		print(string.format('Crowd checked from inside: at most %d groups', markCheck.groups))
		Game.SetWorldCamType('external')
	elseif frames == 22 then
		print(string.format('Crowd checked from outside: at most %d groups', markCheck.groups))
		Game.SetWorldCamType('internal')
		for _, ship in ipairs(crowd) do ship:Explode() end
		state, frames = 'painting', 0
	end
end
function steps.painting()
	frames = frames + 1
	-- A line of the comms log, shown at the top while it comes every frame.
	Game.AddCommsLogLine('The markers are under this line')
	if frames == 3 then
		painted = hudspace.rects
	elseif frames == 6 then
		for _, r in ipairs(painted) do
			print(string.format('HUD text at %d %d %d %d', r.min.x, r.min.y, r.max.x, r.max.y))
		end
		print('HUD text shown')
	elseif frames > 6 and keyLetGo() then
		painted = nil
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
		-- Found by a courier in view, which explodes, leaving nothing: a
		-- container spawned out of view would stay, and could drift under
		-- the five's ring.
		local guide = spawnWhere(player, 1.2, 1.2, function(onScreen, pos)
			return onScreen and pos.x > 280 and pos.x < 680 and pos.y > 220 and pos.y < 380
		end)
		if not guide then print('Test failure: no container in view') state = 'done' return end
		containers = { Space.SpawnCargoNear(cargo(goods[1]), guide, 60, 60) }
		guide:Explode()
		-- Each would spawn on an orbit round Phobos of its own way: moving as
		-- the first does, they keep together however long the frames last.
		for i = 2, #goods do
			local container = Space.SpawnCargoNear(cargo(goods[i]), containers[1], 4, 10)
			container:SetVelocity(containers[1]:GetVelocity())
			table.insert(containers, container)
		end
	elseif frames == 10 then
		-- Where they are and what the markers drew of them, to judge a fault.
		markCheck.showNext = true
		for _, c in ipairs(containers) do
			local _, pos = Engine.GetBodyProjectedScreenPosition(c)
			print(string.format('Container %s at %.1f %.1f, %.1f m away', c:GetLabel(), pos.x, pos.y, c:DistanceTo(player)))
		end
	elseif frames == 11 then
		print('Containers checked')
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
	if ringed then
		local _, pos = Engine.GetBodyProjectedScreenPosition(ringed)
		local drawn = false
		for _, c in ipairs(rings) do drawn = drawn or (c - pos):length() < 1 end
		if not drawn then
			-- Its name found no room there and its ring joined a neighbour's: no
			-- ring lies under the arrow's name; another courier is spawned there.
			ringed:Explode()
			ringed = nil
			if ringings == 3 then print('Test failure: no ring stayed under the arrow\'s name') state = 'done' return end
			state = 'ringing'
			return
		end
		print(string.format('Arrow right over a ring at %d %d: label %d %d %d %d', pos.x, pos.y, label.min.x,
			label.min.y, label.max.x, label.max.y))
	end
	print(string.format('Arrow %s: tip %d %d label %d %d %d %d', cases[1], arrow[1].x, arrow[1].y,
		label.min.x, label.min.y, label.max.x, label.max.y))
	if cases[1] == 'right' and not ringed then
		state = 'ringing'
		return
	end
	if ringed then ringed:Explode() end
	ringed = nil
	player:SetCombatTarget(nil)
	target = nil
	table.remove(cases, 1)
	state = #cases > 0 and 'aiming' or 'outside'
end
-- How many pixels a point `rel` metres from the player moves on screen for
-- each kilometre it moves across the line of sight.
local function pixelsPerKm(rel)
	local across = rel:cross(Vector3(0, 1, 0))
	if across:length() < 0.1 * rel:length() then across = rel:cross(Vector3(1, 0, 0)) end
	across = across:normalized() * (rel:length() * 0.01)
	local _, p = Engine.ProjectRelPosition(rel)
	local _, q = Engine.ProjectRelPosition(rel + across)
	return (q - p):length() / (across:length() / 1000)
end
-- A courier whose ring lies under the arrow's name where it was placed: the
-- first spawned 1 to 1.5 km away in view, then each spawned near the one
-- whose ring came nearest the name's middle so far, no further from it than
-- moves its ring by that distance on screen (a third of them or more come
-- nearer, whatever the distance), the others exploding at once.
function steps.ringing(player)
	local box = label
	local middle = (box.min + box.max) * 0.5
	local best, off
	for _ = 1, 300 do
		local near, from, to = player, 1, 1.5
		if best then
			to = off / pixelsPerKm(best:GetPositionRelTo(player))
			near, from = best, to * 0.5
		end
		local ship = Space.SpawnShipNear('courier', near, from, to)
		local onScreen, pos = Engine.ProjectRelPosition(ship:GetPositionRelTo(player))
		if onScreen and pos.x > box.min.x and pos.x < box.max.x and pos.y > box.min.y and pos.y < box.max.y then
			if best then best:Explode() end
			ringed = ship
			break
		elseif onScreen and (not best or (pos - middle):length() < off) then
			if best then best:Explode() end
			best, off = ship, (pos - middle):length()
		else
			ship:Explode()
		end
	end
	if not ringed then print('Test failure: no courier under the arrow\'s name') state = 'done' return end
	ringed:SetLabel('Under the name')
	ringings = ringings + 1
	arrow, label, frames = nil, nil, 0
	state = 'pointing'
end
function steps.outside(player)
	local result = outsideArrow.Step(player)
	if result == 'failed' then state = 'done' elseif result == 'done' then state = 'attacking' end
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
		print(string.format('Marks checked: %d labels, %d lines', markCheck.labels, markCheck.lines))
		Game.SetView('SectorView')
		state, frames = 'mapping', 0
	end
end
-- The map at rest on a system of a crowded sector 80 ly from Sol with every
-- system's name, the names hidden ("Map names hidden") until the keypad's
-- divide key is let go, then shown ("Map names shown") until it is again:
-- the test takes a screenshot of each.
local crowded, centred = SystemPath.New(0, 10, 0, 0), nil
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
		if painted then
			ui.Begin('hudMarkers', {})
			for _, r in ipairs(painted) do ui.AddRectFilled(r.min, r.max, Color(255, 0, 0, 255), 0, 0) end
			ui.End()
		end
		if checked[state] or state == 'outside' and outsideArrow.Pointing() then
			markCheck.Frame()
		else
			markCheck.Forget()
		end
		if steps[state] then steps[state](player) end
		rings = {}
	end
end)
)";

// Docked at Ares Highport at the start: the ship launches ("Launching"),
// and 20 frames after it flies on its own ("Out of Ares Highport") shows the arrow from
// outside, then the game quits.
const char* const AresSteps = R"(
local state, frames = 'docked', 0
Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	local handlers = Engine.cvgui.handlers
	local game = handlers.game
	handlers.game = function(dt)
		game(dt)
		if state == 'docked' and player:GetFlightState() == 'DOCKED' then
			player:Undock()
			print('Launching')
			state = 'launching'
		elseif state == 'launching' and player:GetFlightState() == 'FLYING' then
			frames = frames + 1
			if frames == 20 then
				print('Out of Ares Highport')
				state = 'outside'
			end
		elseif state == 'outside' and outsideArrow.Step(player) then
			Engine.Quit()
			state = 'done'
		end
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

// The radar of a 960x600 window: 260 x 180 px, centred, 10 px over the
// bottom edge.
constexpr int kRadarX0 = 350, kRadarY0 = 410, kRadarX1 = 610, kRadarY1 = 590;

bool MeetsRadar(int x0, int y0, int x1, int y1) {
    return x0 < kRadarX1 && kRadarX0 < x1 && y0 < kRadarY1 && kRadarY0 < y1;
}

// How far the point lies from the box (0 inside it).
double BoxDistance(int x, int y, int x0, int y0, int x1, int y1) {
    const int dx = std::max({x0 - x, 0, x - x1}), dy = std::max({y0 - y, 0, y - y1});
    return std::sqrt(double(dx * dx + dy * dy));
}

// The groups reported in a line "<text>: at most N groups".
int GroupsReported(const std::string& log, const std::string& text) {
    const size_t at = log.find(text + ": at most ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + text.size() + 10);
}

// The numbers after `line` in the log, read with the format; false when the
// line is not there or holds fewer.
template <typename... Numbers>
bool Reported(const std::string& log, const std::string& line, const char* format, Numbers*... numbers) {
    const size_t at = log.find(line);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at + line.size(), format, numbers...) == int(sizeof...(numbers));
}

// Pixels of the HUD's text (light in every colour) and of the red painted
// under it, inside the rectangle.
struct Painted {
    int text = 0, red = 0;
};
Painted CountPainted(const Image& image, int x0, int y0, int x1, int y1) {
    Painted counted;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const uint8_t* p = image.At(x, y);
            counted.text += p[0] > 150 && p[1] > 150 && p[2] > 150;
            counted.red += p[0] > 200 && p[1] < 60 && p[2] < 60;
        }
    return counted;
}

// From outside the ship, a target right of it, and right of it and behind,
// reported past `from` (OutsideArrow.h): the arrow points the way the
// target lies in the frame judged, which under load may have moved from
// where it was picked. The camera looks along the ship from behind it, so
// the target at (x, y, z) in the ship's axes lies (x, -y) on the screen from
// its middle, whether in front of the camera or behind it: the arrow's base
// to tip within 10 degrees of that way, its tip on that side of the
// middle. Moves `from` past the last report.
void ExpectOutsideArrowsPointRight(const ProgramRun& run, size_t& from) {
    for (const std::string which : {"right", "right behind"}) {
        SCOPED_TRACE(which);
        const std::string line = "Arrow outside " + which + ": ";
        ASSERT_TRUE(WaitForLogText(run, line, from, Due{.frames = 40})) << run.Report();
        const std::string log = run.UserFile("output.txt");
        from = log.find(line, from);
        SCOPED_TRACE(log.substr(from, log.find('\n', from) - from));
        int tx = 0, ty = 0, bx = 0, by = 0;
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + from + line.size(),
                              "tip %d %d base %d %d, target in the ship's axes %lf %lf", &tx, &ty, &bx, &by,
                              &x, &y),
                  6);
        const double way = std::atan2(-y, x);
        const double pointed = std::atan2(ty - by, tx - bx);
        const double off = std::abs(std::remainder(pointed - way, 2 * M_PI));
        EXPECT_LT(off, 10 * M_PI / 180);
        const double cx = tx - 480.0, cy = ty - 300.0;
        EXPECT_GT(cx * std::cos(way) + cy * std::sin(way), 0.5 * std::hypot(cx, cy));
    }
}

// On leaving a failed test, prints the log's lines that tell what the HUD
// drew where it was judged (the marks of a frame, the containers, the
// arrows) and the faults the module found: the run's report keeps only the
// log's last lines.
class JudgedMarksOnFailure {
public:
    explicit JudgedMarksOnFailure(const ProgramRun& run) : m_run(run) {}
    ~JudgedMarksOnFailure() {
        if (!::testing::Test::HasFailure())
            return;
        std::istringstream log(m_run.UserFile("output.txt"));
        std::cerr << "The marks judged:\n";
        for (std::string line; std::getline(log, line);)
            for (const char* start : {"Marks: ", "Container ", "Arrow ", TestFailureLine})
                if (line.find(start) != std::string::npos)
                    std::cerr << line << "\n";
    }
    JudgedMarksOnFailure(const JudgedMarksOnFailure&) = delete;
    JudgedMarksOnFailure& operator=(const JudgedMarksOnFailure&) = delete;

private:
    const ProgramRun& m_run;
};

// Each state is waited for where it is due, counted in the game's frames
// and time from the one before; the module's checks end the test at their
// first fault.
TEST(HudLabels, RingsArrowHitNoticeAndSectorMapNamesAtPhobos) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("hudlabels",
                              StartInOrbitModule("Phobos") + HudTextProbeModule + HudMarkCheckModule +
                                  OutsideArrowModule + PhobosSteps,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const JudgedMarksOnFailure judged(run);
    const auto log = [&run] { return run.UserFile("output.txt"); };
    // Waits for the text from where the last wait ended.
    size_t from = 0;
    const auto next = [&](const std::string& text, const Due& due) {
        const size_t start = from;
        if (!WaitForLogText(run, text, start, due))
            return false;
        from = log().find(text, start);
        return true;
    };

    // A crowd of 31 ships of long names in view, every ring named, each name
    // beside its ring or joined to it by a line that crosses no ring, line or
    // name, from inside the ship and from outside.
    ASSERT_TRUE(next("Crowd in view", {.frames = 30})) << run.Report();
    ASSERT_TRUE(next("Crowd checked from inside", {.frames = 40})) << run.Report();
    EXPECT_GE(GroupsReported(log(), "Crowd checked from inside"), 8) << log();
    ASSERT_TRUE(next("Crowd checked from outside", {.frames = 40})) << run.Report();

    // The HUD's text over what the markers draw: the markers' window painted
    // red under each of the HUD's windows (the text, the time buttons, the
    // comms log's lines), the text shows through.
    const size_t outside = from;
    ASSERT_TRUE(next("HUD text shown", {.frames = 30})) << run.Report();
    const Image painted = Screenshot(display, run);
    ASSERT_GT(painted.width, 0) << run.Report();
    const std::string shown = log();
    int windows = 0;
    for (size_t at = shown.find("HUD text at ", outside); at < from;
         at = shown.find("HUD text at ", at + 1)) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(shown.c_str() + at, "HUD text at %d %d %d %d", &x0, &y0, &x1, &y1), 4);
        SCOPED_TRACE(shown.substr(at, shown.find('\n', at) - at));
        const Painted counted = CountPainted(painted, x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        EXPECT_GT(counted.red, (x1 - x0) * (y1 - y0) / 10);
        EXPECT_GT(counted.text, 50);
        ++windows;
    }
    EXPECT_GE(windows, 3);
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();

    // Five containers of five goods close together: one ring, named by one
    // of them and the count of the others, in the marks of the frame judged
    // (the HUD text probe logs a label's first count only, and the first
    // frame may find one container not yet under the ring).
    ASSERT_TRUE(next("Containers checked", {.frames = 60})) << run.Report();
    const size_t containersAt = log().rfind("Container carbon_ore at ", from);
    ASSERT_NE(containersAt, std::string::npos);
    const std::string marks = log().substr(containersAt, from - containersAt);
    bool merged = false;
    for (const char* good : {"Carbon ore", "Chemicals", "Computers", "Consumer goods", "Air processors"})
        merged = merged || marks.find(std::string(" ") + good + " +4  ") != std::string::npos;
    EXPECT_TRUE(merged) << marks;

    // The arrow at the right edge with its name behind it, to its left; below
    // or behind, the arrow and its name clear of the radar, the arrow on the
    // bottom half, towards the target.
    for (const std::string which : {"right", "below", "behind"}) {
        SCOPED_TRACE(which);
        const std::string line = "Arrow " + which + ": ";
        ASSERT_TRUE(next(line, {.frames = 30})) << run.Report();
        int tx = 0, ty = 0, lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
        ASSERT_TRUE(Reported(log(), line, "tip %d %d label %d %d %d %d", &tx, &ty, &lx0, &ly0, &lx1, &ly1));
        if (which == "right") {
            EXPECT_GT(tx, 800);
            EXPECT_LT(lx1, tx) << "name at " << lx0 << " " << ly0 << " " << lx1 << " " << ly1;
            // A ring where the name was: the name keeps off it (further than a
            // ring's reach and 8 px), the ring still under where it was.
            const std::string ringLine = "Arrow right over a ring at ";
            ASSERT_TRUE(next(ringLine, {.frames = 30})) << run.Report();
            int rx = 0, ry = 0, mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;
            ASSERT_TRUE(
                Reported(log(), ringLine, "%d %d: label %d %d %d %d", &rx, &ry, &mx0, &my0, &mx1, &my1));
            EXPECT_LT(BoxDistance(rx, ry, lx0, ly0, lx1, ly1), 9) << "ring at " << rx << " " << ry;
            EXPECT_GT(BoxDistance(rx, ry, mx0, my0, mx1, my1), 17)
                << "ring at " << rx << " " << ry << ", name at " << mx0 << " " << my0 << " " << mx1 << " "
                << my1;
            continue;
        }
        EXPECT_GT(ty, 300);
        EXPECT_FALSE(MeetsRadar(tx - 18, ty - 18, tx + 18, ty + 18)) << "arrow at " << tx << " " << ty;
        EXPECT_FALSE(MeetsRadar(lx0, ly0, lx1, ly1))
            << "name at " << lx0 << " " << ly0 << " " << lx1 << " " << ly1;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectOutsideArrowsPointRight(run, from));

    // The hit of a bolt or a missile after the courier that fired it
    // exploded names it.
    for (const auto& [line, due] : {std::pair{"Hits: hit after its firer was gone", 150.0},
                                    std::pair{"Hits: missile hit after its launcher was gone", 40.0}}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(next(line, {.gameSeconds = due})) << run.Report();
        ASSERT_TRUE(next("HUD text: Hit", {.frames = 30})) << run.Report();
        EXPECT_EQ(log().compare(from, 24, "HUD text: Hit by Courier"), 0) << log().substr(from, 40);
    }
    ASSERT_TRUE(next("Marks checked: ", {.frames = 30})) << run.Report();
    int labels = 0, lines = 0;
    ASSERT_TRUE(Reported(log(), "Marks checked: ", "%d labels, %d lines", &labels, &lines));
    // The checks ran on the crowd's 20 frames, of 8 groups or more each, in
    // frames that came fast or slow: how many names found room beside their
    // rings or joined others' rings varies with where the ships lay.
    EXPECT_GT(labels, 100);
    EXPECT_GT(lines, 0);

    // The sector map without its names and with them, a key pressed to show
    // them and then to end the game.
    ASSERT_TRUE(next("Map names hidden", {.frames = 1100})) << run.Report();
    const Image bare = Screenshot(display, run);
    const size_t pressed = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    ASSERT_TRUE(WaitForLogText(run, "Map names shown", pressed, Due{.frames = 30})) << run.Report();
    const Image named = Screenshot(display, run);
    int mouseX = 0, mouseY = 0;
    ASSERT_TRUE(ReportedAt(run, "Map names shown, mouse", &mouseX, &mouseY));
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(log().find(TestFailureLine), std::string::npos) << log();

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

// Leaving Ares Highport, whose ships fly in the station's frame: from
// outside the ship, the combat arrow points the way to the target.
TEST(HudLabels, TheArrowFromOutsidePointsAtTheTargetLeavingAresHighport) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("hudares", StartInOrbitModule("Ares Highport") + OutsideArrowModule + AresSteps,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const JudgedMarksOnFailure judged(run);
    ASSERT_TRUE(WaitForLogText(run, "Launching", 0, Due{.frames = 30})) << run.Report();
    const size_t launched = run.UserFile("output.txt").find("Launching");
    ASSERT_TRUE(WaitForLogText(run, "Out of Ares Highport", launched, Due{.gameSeconds = 120}))
        << run.Report();
    size_t from = run.UserFile("output.txt").find("Out of Ares Highport");
    ASSERT_NO_FATAL_FAILURE(ExpectOutsideArrowsPointRight(run, from));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.UserFile("output.txt").find(TestFailureLine), std::string::npos) << run.Report();
}

} // namespace
