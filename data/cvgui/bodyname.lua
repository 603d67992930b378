-- The name the HUD shows for a body: its label, except where the label is
-- not a word a player reads. A ship spawned without a label carries the
-- engine's placeholder and is named by its ship type; a cargo container is
-- labelled with its cargo's id and named by the commodity's text. Called
-- with the body; `Fired` names a shot's firer from what the shot kept of it.
local Lang = require 'Lang'
local ShipDef = package.core.ShipDef

local unlabeledShip = "UNLABELED_SHIP"
local commodities = Lang.GetResource("commodity")

-- A ship's name from its label and its ship type's id.
local function shipName(label, shipId)
	if label ~= unlabeledShip then return label end
	local def = ShipDef and ShipDef[shipId]
	return def and def.name or label
end

local bodyName = {}

-- The name of a cargo container from its label, its cargo's id.
function bodyName.Cargo(label)
	return commodities.get(commodities, label:upper()) or label
end

-- The name of a body that fired a shot, which may be gone by now: from its
-- label and ship type id (nil for a body that is no ship) when it fired.
function bodyName.Fired(label, shipId)
	return shipId and shipName(label, shipId) or label
end

return setmetatable(bodyName, {
	__call = function(_, body)
		if body:isa("Ship") then return shipName(body:GetLabel(), body.shipId) end
		local label = body:GetLabel()
		if body:isa("CargoBody") then return bodyName.Cargo(label) end
		return label
	end,
})
