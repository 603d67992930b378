-- What the player owns besides the ship: the money, saved with the game.
local ArgChecks = require 'ArgChecks'
local Serializer = require 'Serializer'

local PlayerState = {}

local state = { money = 0 }

function PlayerState.GetMoney()
	return state.money
end

function PlayerState.SetMoney(amount)
	ArgChecks.Check("SetMoney", 1, amount, "finite")
	state.money = amount
end

function PlayerState.AddMoney(amount)
	ArgChecks.Check("AddMoney", 1, amount, "finite")
	local money = state.money + amount
	if money == math.huge or money == -math.huge then
		ArgChecks.Refuse("AddMoney", 1, "the money would pass every number")
	end
	state.money = money
end

Serializer:Register("PlayerState",
	function() return state end,
	function(data)
		if type(data) == "table" and type(data.money) == "number" then
			state = data
		end
	end)

return PlayerState
