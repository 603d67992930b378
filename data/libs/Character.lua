-- The player's character. The engine reads persistent.player.name into the
-- summary of each save; the table travels with the save.
local Serializer = require 'Serializer'

local Character = {
	persistent = {
		player = { name = "" },
	},
}

Serializer:Register("Character",
	function() return Character.persistent end,
	function(data)
		if type(data) == "table" and type(data.player) == "table" then
			Character.persistent = data
		end
	end)

return Character
