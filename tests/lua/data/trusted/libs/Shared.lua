-- A trusted module whose tables the game's own scripts read: its settings and
-- list, a class its objects share as their metatable, an inner table only
-- its functions reach, and a notifier that hands listeners its settings.
local Shared = { settings = { speed = 1 }, list = { "a", "b" }, globals = _G }

local inner = { secret = "kept" }
local Class = { kind = "shared" }
Class.__index = Class

-- The table only this module's code holds.
function Shared.Inner()
	return inner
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

return Shared
