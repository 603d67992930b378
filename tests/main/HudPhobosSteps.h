#pragma once

#include "SpawnOnScreen.h"

#include <string>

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
// picked where they lie at their spawn, others exploding at once. The end of
// the HUD test's module, after the text probe, mark check and outside arrow.
inline const std::string PhobosSteps = std::string(SpawnOnScreenModule) + R"(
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
-- the condition holds for, given its projection; nil after 3000 tries. A
-- direction drawn at random lies in the containers' box one time in 48 and
-- in the other places asked for one time in 25 or more: 300 tries missed the
-- box once in some 500 runs, 3000 miss it once in 10^27.
local function spawnWhere(near, from, to, holds)
	for _ = 1, 3000 do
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
-- A courier whose ring lies under the arrow's name where it was placed.
function steps.ringing(player)
	ringed = spawnOnScreen.In(player, label.min, label.max)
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
