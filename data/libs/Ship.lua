-- The methods of the class Ship that the engine itself calls: the
-- hyperdrive's range, cargo scooped from space and the change of a ship's
-- type. Other scripts require 'Ship' for the class with these methods.

local Ship = package.core.Ship
local ArgChecks = require 'ArgChecks'

-- Light years a drive of class 1 takes one tonne; the range falls with the
-- mass the drive must carry and grows with the square of the drive's class.
local rangePerTonne = 400

local function number(value)
	return type(value) == "number" and value or 0
end

-- The range with the ship's present mass (static mass and thruster fuel),
-- and the largest range its drive reaches, with the tank empty. Both 0
-- without a hyperdrive.
function Ship:GetHyperspaceRange()
	local class = number(self.hyperclass_cap)
	local staticMass = number(self.staticMass)
	if class <= 0 or staticMass <= 0 then
		return 0, 0
	end
	local reach = rangePerTonne * class * class
	return reach / (staticMass + number(self.fuelMassLeft)), reach / staticMass
end

-- A unit of cargo weighs a tonne: the hold ("totalCargo", given by the
-- engine from the ship's type) holds that many units, and what it holds
-- counts in the ship's loaded mass ("mass_cap"), as equipment does.
Ship.cargoUnitMass = 1

-- Takes a scooped container into the hold when its whole quantity fits in
-- the free cargo space; the goods are counted by name (the commodity's id)
-- in the ship's "cargo" component, and their mass joins the ship's, which
-- changes its range. The cargo value is any table, or the view a mod holds
-- of one the game made (a CargoValue), whose GetName names the goods.
-- Answers whether the container was taken.
function Ship:OnScoopCargo(cargo, quantity)
	ArgChecks.Check("OnScoopCargo", 1, cargo, "readable")
	ArgChecks.Check("OnScoopCargo", 2, quantity, "integer")
	if quantity < 0 then
		ArgChecks.Refuse("OnScoopCargo", 2, "a quantity of at least 0 expected")
	end
	local name = type(cargo.GetName) == "function" and cargo:GetName()
	if type(name) ~= "string" then
		ArgChecks.Refuse("OnScoopCargo", 1, "a cargo value whose GetName answers a string expected")
	end
	local used = number(self.usedCargo)
	if quantity > number(self.totalCargo) - used then
		return false
	end
	-- The hold is a component any script may set: what is no count is
	-- counted as none.
	local hold = self:GetComponent("cargo") or {}
	local count = hold[name]
	hold[name] = (type(count) == "number" and count or 0) + quantity
	self:SetComponent("cargo", hold)
	self:setprop("usedCargo", used + quantity)
	self:setprop("mass_cap", number(self.mass_cap) + quantity * Ship.cargoUnitMass)
	self:UpdateEquipStats()
	return true
end

-- A new type brings its own hold (the engine gives it), and the masses and
-- ranges follow.
function Ship:OnShipTypeChanged()
	self:UpdateEquipStats()
end

return Ship
