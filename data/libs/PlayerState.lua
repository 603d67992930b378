-- What the player owns besides the ship: the money, saved with the game.
local Serializer = require 'Serializer'

local PlayerState = {}

local state = { money = 0 }

function PlayerState.GetMoney()
	return state.money
end

function PlayerState.SetMoney(amount)
	assert(type(amount) == "number", "money must be a number")
	state.money = amount
end

function PlayerState.AddMoney(amount)
	PlayerState.SetMoney(state.money + amount)
end

Serializer:Register("PlayerState",
	function() return state end,
	function(data)
		if type(data) == "table" and type(data.money) == "number" then
			state = data
		end
	end)

return PlayerState
