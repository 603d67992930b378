#pragma once

#include <string>

// A piece of a test module (among the game's modules) that shows the combat
// arrow from outside the ship: call `outsideArrow.Step(player)` once a frame
// after the HUD is drawn until it gives "done" (or "failed", having written
// a "Test failure: " line). With the external camera, 200 couriers spawn all
// round the ship (200 more, up to ten times, while none lies where the case
// asks: one batch in 2000 has none there); a physics step later the ship's
// near targets tell where each lies in its axes (x right, y up, z back), and
// the first one right of the ship and no further ahead (so that from
// outside, 200 m behind the ship, it is off screen too), then one right of
// it and behind, is the combat target for 4 frames, the others exploding.
// The arrow's tip and the middle of its base are reported with where the
// target lies then in the ship's axes, where it lay when picked and where
// the view projects it ("Arrow outside right: tip x y base x y, target in
// the ship's axes x y z (picked at x y z), projected at x y towards dx
// dy[ behind]"). `outsideArrow.Pointing()` tells whether the arrow is shown
// and the couriers not aimed at are gone. The camera is the internal one
// again at the end.
inline const std::string OutsideArrowModule = R"(
local outsideArrow = {}
do
	local Space = require 'Space'
	local ui = require 'CvGui'
	local cases = {
		{ 'right', function(p) return p.x > 0.85 * p:length() and p.z > 0 end },
		{ 'right behind', function(p) return p.x > 0.5 * p:length() and p.z > 0.5 * p:length() end },
	}
	-- The target, and where it lay in the ship's axes when picked.
	local state, frames, spawned, target, picked, arrow = 'spawning', 0, nil, nil, nil, nil
	-- The batches of couriers spawned for the case.
	local batches = 0
	local triangle = ui.AddTriangleFilled
	ui.AddTriangleFilled = function(a, b, c, ...)
		arrow = { a, b, c }
		return triangle(a, b, c, ...)
	end
	local steps = {}
	function steps.spawning(player)
		Game.SetWorldCamType('external')
		spawned = {}
		for i = 1, 200 do spawned[i] = Space.SpawnShipNear('courier', player, 0.3, 0.5) end
		state, frames = 'picking', 0
	end
	function steps.picking(player)
		frames = frames + 1
		if frames < 3 then return end
		local where = {}
		for _, contact in pairs(ui.GetTargetsNearby(1000)) do where[contact.body] = contact.rel_position end
		for _, ship in ipairs(spawned) do
			if not target and where[ship] and cases[1][2](where[ship]) then
				target, picked = ship, where[ship]
			else
				ship:Explode()
			end
		end
		if not target then
			batches = batches + 1
			if batches == 10 then
				print('Test failure: no courier ' .. cases[1][1] .. ' of the ship')
				return 'failed'
			end
			state = 'spawning'
			return
		end
		batches = 0
		player:SetCombatTarget(target)
		arrow, frames = nil, 0
		state = 'pointing'
	end
	function steps.pointing(player)
		frames = frames + 1
		if frames < 4 then
			arrow = nil
			return
		end
		if not arrow then
			print('Test failure: no arrow from outside')
			return 'failed'
		end
		local base = (arrow[2] + arrow[3]) * 0.5
		-- Where the target lies in that frame: in the ship's axes, and from
		-- the camera (its projection's direction on screen and side).
		local ship = Vector3(0, 0, 0)
		for _, contact in pairs(ui.GetTargetsNearby(1000)) do
			if contact.body == target then ship = contact.rel_position end
		end
		local _, pos, direction, behind = Engine.GetBodyProjectedScreenPosition(target)
		print(string.format('Arrow outside %s: tip %d %d base %d %d, target in the ship\'s axes %.0f %.0f %.0f (picked at %.0f %.0f %.0f), projected at %.0f %.0f towards %.3f %.3f%s',
			cases[1][1], arrow[1].x, arrow[1].y, base.x, base.y, ship.x, ship.y, ship.z, picked.x, picked.y, picked.z,
			pos.x, pos.y, direction.x, direction.y, behind and ' behind' or ''))
		player:SetCombatTarget(nil)
		target:Explode()
		target = nil
		table.remove(cases, 1)
		state = 'spawning'
		if #cases == 0 then
			Game.SetWorldCamType('internal')
			return 'done'
		end
	end
	-- Whether the arrow is shown and the couriers not aimed at are gone.
	function outsideArrow.Pointing()
		return state == 'pointing'
	end
	function outsideArrow.Step(player)
		return steps[state](player)
	end
end
)";
