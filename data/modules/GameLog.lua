-- The comms log of the running game: lines from the engine (alerts, the
-- quick save) and from scripts, newest last, kept while the game runs.
local ArgChecks = require 'ArgChecks'
local Game = require 'Game'
local Event = require 'Event'

local maxLines = 100
local lines = {}

-- Called by the engine with (text, sender, priority); the HUD shows the
-- lines, so a script's line of another kind is refused at its call.
Game.AddCommsLogLine = function(text, sender, priority)
	ArgChecks.Check("AddCommsLogLine", 1, text, "string")
	ArgChecks.Check("AddCommsLogLine", 2, sender, "string?")
	ArgChecks.Check("AddCommsLogLine", 3, priority, "finite?")
	table.insert(lines, { text = text, sender = sender or "", priority = priority or 0, time = Game.time })
	if #lines > maxLines then table.remove(lines, 1) end
end

Game.GetCommsLines = function()
	return lines
end

Event.Register("onGameStart", function() lines = {} end)
Event.Register("onGameEnd", function() lines = {} end)
