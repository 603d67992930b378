-- The script-API fuzz target's mod (ScriptApi_fuzz.cpp). It runs as a mod's
-- file runs, over a mod's globals: it finds every function a
-- mod reaches, and makes the target's calls from a mod's code.
--
-- Its value is a table of five functions:
--   walk(modules, members)  walks the globals, the engine's modules and
--       classes ("package.core"), the named modules and every table and
--       userdata reached from them: their entries, metatables, the
--       iterators pairs and ipairs hand out, and their members of the given
--       names (the engine's modules keep their functions where pairs does
--       not look). Answers {functions = {...}, names = {...},
--       values = {...}, keys = {...}, excluded = {...}}: each function found
--       with where it was found, every table, userdata and thread met, the
--       string keys, and the set of functions left out.
--   call(f, ...)  calls f in a protected call; pcall's results.
--   handBack(route, f, ...)  hands f back to the game's code through the kind
--       of callback the route numbers (1 to handBackRoutes), with the
--       arguments where the callback passes them on, in a protected call;
--       the engine then runs the callbacks, and afterCallbacks() undoes
--       what handBack set up.
--   callInFrame(plan)  has the next frame's UI handler make the calls of
--       plan (records {f, arguments..., n = count, route = 0 or a route of
--       handBack, what = text}) as call and handBack do, each after
--       plan.trace(what) when the plan has a tracer.
-- The table also holds handBackRoutes, the number of routes (0 where the
-- state has no engine modules).

local pairs, ipairs, pcall, type, tostring, select = pairs, ipairs, pcall, type, tostring, select
local getmetatable, require, unpack, sort = getmetatable, require, table.unpack, table.sort

-- The game's state has the engine's modules; the galaxy's definition
-- scripts' states have none.
local hasEngine, Engine = pcall(require, 'Engine')

-- Left out of the calls, as few as can be: it starts the desktop's file
-- manager, a program of its own.
local excluded = {}
if hasEngine then excluded[Engine.OpenBrowseUserFolder] = true end

-- Operators reach the metamethods of engine objects and views, which a mod
-- cannot hold as values.
local operators = {
	index = function(o, k) return o[k] end,
	newindex = function(o, k, v) o[k] = v end,
	call = function(o, ...) return o(...) end,
	method = function(o, k, ...) return o[k](o, ...) end,
	tostring = function(o) return tostring(o) end,
	len = function(o) return #o end,
	unm = function(o) return -o end,
	add = function(a, b) return a + b end,
	sub = function(a, b) return a - b end,
	mul = function(a, b) return a * b end,
	div = function(a, b) return a / b end,
	mod = function(a, b) return a % b end,
	pow = function(a, b) return a ^ b end,
	concat = function(a, b) return a .. b end,
	eq = function(a, b) return a == b end,
	lt = function(a, b) return a < b end,
	le = function(a, b) return a <= b end,
}

-- Values of the kinds the walk does not meet by itself.
local function madeValues()
	local suspended = coroutine.create(function(...)
		coroutine.yield(...)
		return ...
	end)
	coroutine.resume(suspended, 1)
	local dead = coroutine.create(function() end)
	coroutine.resume(dead)
	local cyclic = {}
	cyclic[1], cyclic.self = cyclic, cyclic
	return {
		coroutine.create(function(...) return ... end), suspended, dead,
		coroutine.wrap(function(...) return ... end),
		function(...) return ... end, function() end, function() return {} end,
		{}, {1, 2, 3}, {x = 1, y = 2, z = 3}, {'a', 'b', n = 2}, cyclic,
		setmetatable({}, {__index = function() error('no such entry') end}),
		setmetatable({}, {__call = function(...) return ... end}),
		debug.makenull(),
	}
end

-- The value types of the state, where it has them.
local function valueTypes(values)
	for _, make in ipairs({
		function() return Vector3(1, 2, 3) end, function() return Vector2(4, 5) end,
		function() return Color(10, 20, 30, 40) end, function() return fixed.new(1, 3) end,
	}) do
		local ok, value = pcall(make)
		if ok then values[#values + 1] = value end
	end
	return values
end

-- The order the walk visits a table's entries in: the order of pairs
-- follows the string hashes' seed, which differs from run to run, and the
-- walk's order numbers the functions an input calls. Numbers, then strings,
-- then booleans by value; other keys (rare) after them as pairs met them.
local keyRanks = {number = 1, string = 2, boolean = 3}
local function keyOrder(a, b)
	local ka, kb = a[1], b[1]
	local ra, rb = keyRanks[type(ka)] or 4, keyRanks[type(kb)] or 4
	if ra ~= rb then return ra < rb end
	if ra == 4 or ka == kb then return a[3] < b[3] end
	if ra == 3 then return kb end
	return ka < kb
end

local function walk(modules, members)
	local seen = {}
	local functions, names, values, keys = {}, {}, {}, {}
	local keySeen = {}

	local function addFunction(f, name)
		if seen[f] then return end
		seen[f] = true
		values[#values + 1] = f
		if excluded[f] then return end
		functions[#functions + 1] = f
		names[#names + 1] = name
	end

	local function addKey(k)
		if type(k) == 'string' and not keySeen[k] then
			keySeen[k] = true
			keys[#keys + 1] = k
		end
	end

	local visit

	local function entries(v, name)
		local ok, step, state, key = pcall(pairs, v)
		if not ok or type(step) ~= 'function' then return 0 end
		addFunction(step, name .. ':pairs')
		local found = {}
		while true do
			local stepped, k, value = pcall(step, state, key)
			if not stepped or k == nil then break end
			found[#found + 1] = {k, value, #found}
			key = k
		end
		sort(found, keyOrder)
		for _, entry in ipairs(found) do
			local k, value = entry[1], entry[2]
			addKey(k)
			visit(k, name .. '[key]')
			visit(value, name .. '.' .. tostring(k))
		end
		local count = #found
		local iok, inext = pcall(ipairs, v)
		if iok and type(inext) == 'function' then addFunction(inext, name .. ':ipairs') end
		return count
	end

	function visit(v, name)
		local t = type(v)
		if t == 'function' then
			addFunction(v, name)
			return
		end
		if (t ~= 'table' and t ~= 'userdata' and t ~= 'thread') or seen[v] then return end
		seen[v] = true
		values[#values + 1] = v
		if t == 'thread' then return end
		local count = entries(v, name)
		local ok, meta = pcall(getmetatable, v)
		if ok then visit(meta, name .. '<meta>') end
		-- Members behind __index: the functions of the engine's modules,
		-- methods and attributes of engine objects.
		if t == 'userdata' or count == 0 then
			for _, member in ipairs(members) do
				local found, value = pcall(operators.index, v, member)
				if found and value ~= nil then visit(value, name .. '.' .. member) end
			end
		end
	end

	local operatorNames = {}
	for name in pairs(operators) do operatorNames[#operatorNames + 1] = name end
	sort(operatorNames)
	for _, name in ipairs(operatorNames) do addFunction(operators[name], 'operator ' .. name) end
	for _, v in ipairs(valueTypes(madeValues())) do visit(v, 'made') end
	visit(_G, '_G')
	visit(package, 'package')
	for _, module in ipairs(modules) do
		local ok, value = pcall(require, module)
		if ok then visit(value, module) end
	end
	for _, member in ipairs(members) do addKey(member) end
	return {functions = functions, names = names, values = values, keys = keys, excluded = excluded}
end

local function call(f, ...)
	return pcall(f, ...)
end

-- Hand-backs. What this mod registered for the engine's next delivery of
-- events, timers and UI handlers, removed again by afterCallbacks.
local handedBack = {events = {}}

-- Registers the handler for an event of this mod's own and queues the event
-- with the arguments.
local function handEvent(handler, ...)
	local Event = require 'Event'
	local name = 'onFuzzHandBack' .. (#handedBack.events + 1)
	handedBack.events[#handedBack.events + 1] = {name, handler}
	Event.Register(name, handler)
	Event.Queue(name, ...)
end

local routes = {
	-- The event's handler itself.
	handEvent,
	-- The standard library's pcall as the handler, calling f.
	function(f, ...) handEvent(pcall, f, ...) end,
	-- A coroutine's body.
	function(f, ...) handEvent(coroutine.wrap(f), ...) end,
	-- A timer, due at the next step.
	function(f) require('Timer'):CallAt(require('Game').time + 1e-3, f) end,
	-- The UI handler of the next frame's game screen.
	function(f)
		local handlers = Engine.cvgui.handlers
		handedBack.screen = handedBack.screen or {handlers.game}
		handlers.game = f
	end,
}

local function handBack(route, f, ...)
	return pcall(routes[route], f, ...)
end

local function afterCallbacks()
	local Event = require 'Event'
	for _, event in ipairs(handedBack.events) do Event.Deregister(event[1], event[2]) end
	handedBack.events = {}
	if handedBack.screen then Engine.cvgui.handlers.game = handedBack.screen[1] end
	handedBack.screen = nil
end

-- The plan the next frame's UI handler runs, once.
local pending

local function runPending()
	local plan = pending
	pending = nil
	for _, record in ipairs(plan or {}) do
		if plan.trace then plan.trace(record.what) end
		if record.route > 0 then
			handBack(record.route, unpack(record, 1, record.n + 1))
		else
			call(unpack(record, 1, record.n + 1))
		end
	end
end

local wrapped = false

local function callInFrame(plan)
	pending = plan
	if wrapped then return end
	wrapped = true
	local handlers = Engine.cvgui.handlers
	local game = handlers.game
	handlers.game = function(...)
		if game then game(...) end
		runPending()
	end
end

return {
	walk = walk, call = call, handBack = handBack, afterCallbacks = afterCallbacks, callInFrame = callInFrame,
	handBackRoutes = hasEngine and #routes or 0,
}
