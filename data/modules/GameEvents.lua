-- What happens around a game's start and end: a new game gets its starting
-- money and its ship the hyperdrive of its type, a cargo scoop and its
-- starting guns, a game that ends saves itself first when autosave is on,
-- and a jump's arrival is noted in the comms log.
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local PlayerState = require 'PlayerState'
local Weapons = require 'Weapons'
local ShipDef = package.core.ShipDef

local startingMoney = 1000

-- The scoop's level: any above 0 takes a container the ship flies into
-- aboard, while the hold has room for it.
local startingScoop = 1

-- A new game alone gets the set-up: a loaded game, and the game in progress
-- given back after a refused load, keep what they hold, whatever their rate.
Event.Register("onGameStart", function()
	if Game.GetStartKind() == "new" then
		PlayerState.SetMoney(startingMoney)
		local player = Game.player
		local def = player and ShipDef and ShipDef[player.shipId]
		if def and def.hyperdriveClass > 0 then
			player:setprop("hyperclass_cap", def.hyperdriveClass)
			player:UpdateEquipStats()
		end
		if player then
			player:setprop("cargo_scoop_cap", startingScoop)
		end
		if player and player:GetComponent("GunManager") then
			Weapons.FitStartingGuns(player)
		end
	end
	print(string.format("Game started in %s", Game.system and Game.system.name or "hyperspace"))
end)

Event.Register("onAutoSaveBeforeGameEnds", function()
	if Engine.GetAutosaveEnabled() and Game.player and not Game.InHyperspace() then
		pcall(Game.SaveGame, "_exit")
	end
end)

Event.Register("onEnterSystem", function(ship)
	if ship == Game.player and Game.system and Game.AddCommsLogLine then
		Game.AddCommsLogLine("Arrived in " .. Game.system.name, "", 0)
	end
end)
