-- A game module whose tables the game's own scripts read: its settings,
-- list and records, a class its objects share as their metatable, an inner
-- table only its functions reach, tables it makes only once asked (after it
-- was shared), and a notifier that hands listeners its settings.
local Event = require 'Event'

local Shared = { settings = { speed = 1 }, list = { "a", "b" }, records = { { rate = 120 } }, globals = _G }

local inner = { secret = "kept" }
local Class = { kind = "shared" }
Class.__index = Class
local lines, announcement

-- The table only this module's code holds.
function Shared.Inner()
	return inner
end

-- A list the module keeps, made at its first use.
function Shared.Lines()
	lines = lines or { "real" }
	return lines
end

-- A table made for the caller.
function Shared.Fresh()
	return { made = true }
end

-- An object of the module's class.
function Shared.Object()
	return setmetatable({}, Class)
end

-- Calls the listener with the module's own settings.
function Shared.Notify(listener)
	return listener(Shared.settings)
end

-- Hands back what it is given.
function Shared.Echo(value)
	return value
end

-- Queues the event "onAnnounce" with a table the module keeps, made at the
-- first announcement.
function Shared.Announce()
	announcement = announcement or { text = "real" }
	Event.Queue("onAnnounce", announcement)
end

function Shared.Announced()
	return announcement
end

return Shared
