-- The hyperdrive as the engine's route planner asks it: a ship's installed
-- drive (Ship:GetInstalledHyperdrive), its range and the duration of one
-- jump. Requiring this module adds the method to the class Ship.

local Ship = require 'Ship'

local Hyperdrive = {}
Hyperdrive.__index = Hyperdrive

-- Seconds a jump of the whole range takes with a class 1 drive; bigger
-- drives are quicker, and shorter jumps quicker still.
local fullRangeSeconds = 6 * 24 * 3600

-- The range the ship reaches now, with its present mass.
function Hyperdrive:GetMaximumRange(ship)
	local range = ship:GetHyperspaceRange()
	return range or 0
end

-- The duration of a jump of `distance` light years, in seconds; -1 for a jump
-- beyond `range`, which the drive cannot make.
function Hyperdrive:GetDuration(ship, distance, range)
	if range <= 0 or distance > range then
		return -1
	end
	return fullRangeSeconds * math.sqrt(distance / range) / self.class
end

-- The ship's drive, or nil when it has none.
function Ship:GetInstalledHyperdrive()
	local class = self.hyperclass_cap
	if type(class) ~= "number" or class <= 0 then
		return nil
	end
	return setmetatable({ class = class }, Hyperdrive)
end

return Hyperdrive
