-- The methods of the class Player that the engine itself calls: firing a
-- missile at the combat target (the secondary fire key), a mined
-- container's cargo and a scooped one taken into the hold, which the comms
-- log tells the player. Other scripts require 'Player' for the class with
-- these methods.
--
-- A ship's missiles are its component "missiles": a list of names of the
-- missile tables of Weapons (for instance "missile_launcher"), fired first
-- to last. Player.StockMissiles fills it.

local Player = package.core.Player
local ArgChecks = require 'ArgChecks'
local Event = require 'Event'
local Game = require 'Game'
local Ship = require 'Ship'
local Space = require 'Space'
local Timer = require 'Timer'
local Weapons = require 'Weapons'

-- Seconds of flight before a fired missile arms: its fuze must not find
-- the ship that fired it.
Player.missileArmingDelay = 2

-- Arms the missile at the game time `at`, which its component "arming"
-- keeps: the component travels with a save and the timer does not, so a
-- loaded game sets its missiles' timers again.
local function armAt(missile, at)
	missile:SetComponent("arming", { at = at })
	local function arm()
		if missile:exists() then
			missile:SetComponent("arming", nil)
			missile:Arm()
		end
	end
	if at > Game.time then
		Timer:CallAt(at, arm)
	else
		arm()
	end
end

Event.Register("onGameStart", function()
	for _, missile in ipairs(Space.GetBodies("Missile")) do
		local arming = missile:GetComponent("arming")
		if type(arming) == "table" and type(arming.at) == "number" then
			armAt(missile, arming.at)
		end
	end
end)

-- Adds count missiles of the named Weapons table to the ship's stock.
function Player.StockMissiles(ship, name, count)
	ArgChecks.Check("StockMissiles", 1, ship, "Ship")
	ArgChecks.Check("StockMissiles", 2, name, "string")
	ArgChecks.Check("StockMissiles", 3, count, "integer")
	if not (Weapons[name] and Weapons[name].shipType) then
		ArgChecks.Refuse("StockMissiles", 2, "no missile named " .. name)
	end
	local stock = ship:GetComponent("missiles") or {}
	for _ = 1, count do
		stock[#stock + 1] = name
	end
	ship:SetComponent("missiles", stock)
end

-- Fires the first missile of the stock that matches which ("any", or a
-- missile's name) at the target, and arms it once it is clear of the ship.
-- Answers the missile, or nil when none matches or the ship cannot launch
-- (it is not flying).
function Player:FireMissileAt(which, target)
	local stock = self:GetComponent("missiles")
	if not stock or not target then
		return nil
	end
	for i, name in ipairs(stock) do
		-- The stock is a component any script may set: what is no missile's
		-- name is passed over.
		local def = type(name) == "string" and Weapons[name]
		if def and def.shipType and (which == "any" or which == name) then
			local missile = self:SpawnMissile(def, target)
			if not missile then
				return nil
			end
			table.remove(stock, i)
			self:SetComponent("missiles", stock)
			armAt(missile, Game.time + Player.missileArmingDelay)
			return missile
		end
	end
	return nil
end

-- The cargo of a container a mining shot knocks off the asteroid
-- systemBody: ore of the rock. The comms log tells the player it is there.
function Player:SpawnMiningContainer(systemBody)
	-- Required here: the cargo class needs the serializer, which the
	-- missile methods above do not.
	local CargoValue = require 'CargoValue'
	if Game.AddCommsLogLine then
		local ore = require('Lang').GetResource("commodity").METAL_ORE
		Game.AddCommsLogLine(string.format("%s container released from %s", ore, systemBody.name))
	end
	return CargoValue.New("metal_ore")
end

-- The commodity's name a player reads for a cargo id (its own id when the
-- language has none).
local function commodityName(id)
	local commodities = require('Lang').GetResource("commodity")
	local text = tostring(id)
	return commodities.get(commodities, text:upper()) or text
end

-- The room a ship's hold had when the player was last told it was full:
-- told again only once it has more, however many containers bump into the
-- ship meanwhile.
local toldFullAt = setmetatable({}, { __mode = "k" })

-- Takes a scooped container as every ship does, and tells the player what
-- is in the hold now, or that the hold has no room for it.
function Player:OnScoopCargo(cargo, quantity)
	local taken = Ship.OnScoopCargo(self, cargo, quantity)
	if not Game.AddCommsLogLine then return taken end
	local tonnes = quantity * Ship.cargoUnitMass
	local free = ((tonumber(self.totalCargo) or 0) - (tonumber(self.usedCargo) or 0)) * Ship.cargoUnitMass
	local name = commodityName(cargo:GetName())
	if taken then
		Game.AddCommsLogLine(string.format("%d t of %s scooped into the hold (%d t free)", tonnes, name, free))
	elseif not toldFullAt[self] or free > toldFullAt[self] then
		toldFullAt[self] = free
		Game.AddCommsLogLine(string.format("Cargo hold full: no room for %d t of %s (%d t free)", tonnes, name, free))
	end
	return taken
end

return Player
