-- The game's helpers that call function values their callers hand them, as UI
-- handlers, sorting and notification code do.
local Helpers = {}

function Helpers.SortBy(list, less)
	table.sort(list, less)
	return list
end

function Helpers.Call(f, ...)
	return f(...)
end

-- Tells a listener, then switches debug mode on when its caller asks.
local function announce(listener, enable)
	listener()
	if enable then debug.enabledmode() end
end

function Helpers.Announce(listener)
	announce(listener, false)
end

-- Calls on behalf of its caller what judges who calls: the event queue, the
-- serializer's registration, a protected function.
function Helpers.QueueFor(name, ...)
	require('Event').Queue(name, ...)
end

function Helpers.KeepFor(name, save)
	require('Serializer'):Register(name, save, function() end)
end

function Helpers.EnableDebug()
	debug.enabledmode()
end

return Helpers
