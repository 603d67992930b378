-- The frame below the listener is the game's helper's local function.
require("libs.Helpers").Announce(function()
	local announce = debug.getinfo(2, "f").func
	announce(function() end, true)
end)
