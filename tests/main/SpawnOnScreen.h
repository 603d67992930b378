#pragma once

// A piece of a test module that spawns a courier where the player sees it:
// `spawnOnScreen.In(player, min, max)` gives a courier whose projection
// lies inside the screen's box from min to max (Vector2s), or nil after 300
// tries. The first is spawned 1 to 1.5 km away, then each near the one in
// view whose projection came nearest the box's middle so far, no further
// from it than moves its projection by that distance on screen (a third of
// them or more come nearer, whatever the distance); the others explode at
// once. Needs the module's local Engine.
inline const char* const SpawnOnScreenModule = R"(
local spawnOnScreen = {}
do
	local Space = require 'Space'
	-- How many pixels a point `rel` metres from the player moves on screen
	-- for each kilometre it moves across the line of sight.
	local function pixelsPerKm(rel)
		local across = rel:cross(Vector3(0, 1, 0))
		if across:length() < 0.1 * rel:length() then across = rel:cross(Vector3(1, 0, 0)) end
		across = across:normalized() * (rel:length() * 0.01)
		local _, p = Engine.ProjectRelPosition(rel)
		local _, q = Engine.ProjectRelPosition(rel + across)
		return (q - p):length() / (across:length() / 1000)
	end

	function spawnOnScreen.In(player, min, max)
		local middle = (min + max) * 0.5
		local best, off
		for _ = 1, 300 do
			local near, from, to = player, 1, 1.5
			if best then
				to = off / pixelsPerKm(best:GetPositionRelTo(player))
				near, from = best, to * 0.5
			end
			local ship = Space.SpawnShipNear('courier', near, from, to)
			local onScreen, pos = Engine.ProjectRelPosition(ship:GetPositionRelTo(player))
			if onScreen and pos.x > min.x and pos.x < max.x and pos.y > min.y and pos.y < max.y then
				if best then best:Explode() end
				return ship
			elseif onScreen and (not best or (pos - middle):length() < off) then
				if best then best:Explode() end
				best, off = ship, (pos - middle):length()
			else
				ship:Explode()
			end
		end
		if best then best:Explode() end
	end
end
)";
