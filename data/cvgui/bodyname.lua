-- The name the HUD shows for a body: its label, except where the label is
-- not a word a player reads. A ship spawned without a label carries the
-- engine's placeholder and is named by its ship type; a cargo container is
-- labelled with its cargo's id and named by the commodity's text.
local Lang = require 'Lang'
local ShipDef = package.core.ShipDef

local unlabeledShip = "UNLABELED_SHIP"
local commodities = Lang.GetResource("commodity")

return function(body)
	local label = body:GetLabel()
	if label == unlabeledShip and body:isa("Ship") then
		local def = ShipDef and ShipDef[body.shipId]
		return def and def.name or label
	end
	if body:isa("CargoBody") then
		return commodities.get(commodities, label:upper()) or label
	end
	return label
end
