-- Event queues: the engine appends records {name = ..., [1..n] = arguments,
-- n = argument count} to this module's array part; _Emit delivers them to the
-- handlers registered for each name, in the order they were queued.

local ArgChecks = require 'ArgChecks'
local EngineEvents = require 'EngineEvents'

local function newQueue()
	local queue = {}
	local handlers = {}

	-- Registers a handler for an event name; a handler is called once per event.
	function queue.Register(name, handler)
		ArgChecks.Check("Register", 1, name, "string")
		ArgChecks.Check("Register", 2, handler, "function")
		handlers[name] = handlers[name] or {}
		table.insert(handlers[name], handler)
	end

	function queue.Deregister(name, handler)
		local list = handlers[name]
		if not list then return end
		for i = #list, 1, -1 do
			if list[i] == handler then table.remove(list, i) end
		end
	end

	-- Queues an event from a script, delivered with the engine's events; an
	-- a mod's script gives the engine's events what the engine gives them.
	function queue.Queue(name, ...)
		EngineEvents.CheckQueued(name, ...)
		queue[#queue + 1] = { name = name, n = select("#", ...), ... }
	end

	-- Delivers the queued events in order, also those queued while it runs.
	function queue._Emit()
		local i = 1
		while queue[i] do
			local event = queue[i]
			queue[i] = false
			local list = handlers[event.name]
			if list then
				-- A handler may register or remove handlers while this runs.
				local current = { table.unpack(list) }
				for _, handler in ipairs(current) do
					handler(table.unpack(event, 1, event.n or #event))
				end
			end
			i = i + 1
		end
		for j = i - 1, 1, -1 do queue[j] = nil end
	end

	function queue._Clear()
		for i = #queue, 1, -1 do queue[i] = nil end
	end

	return queue
end

local Event = newQueue()

-- A separate queue of the same kind (the UI keeps one).
function Event.New()
	return newQueue()
end

return Event
