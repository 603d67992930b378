-- A piece of a test module (among the game's modules) that checks, from
-- what the world view's markers drew, that a player can pair every name
-- with its ring and read what it counts: call `markCheck.Frame()` once a
-- frame's HUD is drawn, and `markCheck.Forget()` instead in a frame not
-- checked. It reads the draw calls: the rings (circles), the joining lines
-- (lines not wholly inside the radar), the labels (a filled box and the
-- text drawn in it), the combat arrow (a filled triangle; the box drawn
-- right after it is its name, which names no ring) and the HUD's windows
-- (but the markers' own) with the radar. Each ring has one label (while
-- labels show): the name of a body whose ring it is (its projection at the
-- ring's centre, or under a window or past the screen's edge with the ring
-- beside it as far off as the markers keep a ring), or where that found no room its count of bodies,
-- beside the ring or at the end of a line straight out from the ring's edge
-- (where rings overlap, a line may start on the edge of both: it is the
-- ring's it points away from the centre of); no label meets a ring, a
-- window, the arrow or another label, nor comes as near another ring as a
-- label beside its own, nor within 3 px more of any ring's edge than of its
-- own's (but a ring its own overlaps); no line passes another ring (but one
-- its own overlaps) or a window, crosses another line or runs under a label;
-- no ring lies under a window or past the screen's edge, and rings that
-- overlap are of a ship or container and of another body. The labels count
-- every body in view once, each body shows within the markers' join reach
-- of a ring (once out from under a window), and a label counts no more bodies near its ring than
-- rank after the body it names (unless that is the navigation target).
-- The first fault of each kind ends the test ("Test failure: ..."), the
-- marks of its frame logged before it ("Marks: ..."), as they are of the
-- next frame checked after `markCheck.showNext` is set. `markCheck.groups` is
-- the most groups of bodies in view of a frame (as the markers group them
-- before they join those whose names find no room), `markCheck.labels` and
-- `markCheck.lines` count the labels and lines checked, `markCheck.under`
-- the most bodies in view whose projections lay inside each window (by its
-- name; the radar's is "radar"), `markCheck.windows` the windows of the
-- last frame checked ({x0, y0, x1, y1, name = }, the radar's among them).
-- The sizes and reaches it judges by are the markers' own (cvgui.markersizes,
-- cvgui.markergroups). Put after the HUD text probe; the geometry it takes,
-- the local markGeometry (tests/support/MarkGeometry.h), comes before it.
local markCheck = { groups = 0, labels = 0, lines = 0, under = {}, reported = {} }
do
	local Engine, Game = require 'Engine', require 'Game'
	local ui = require 'CvGui'
	local bodyName = require 'cvgui.bodyname'
	local markergroups = require 'cvgui.markergroups'
	local markersizes = require 'cvgui.markersizes'
	local function nothingDrawn() return { rings = {}, lines = {}, boxes = {}, arrows = {}, windows = {} } end
	local drawn = nothingDrawn()
	-- The box being drawn, and whether the arrow was drawn just before it:
	-- the arrow's name, which names no ring.
	local box, afterArrow
	local circle, line, rect, text, triangle = ui.AddCircle, ui.AddLine, ui.AddRectFilled, ui.AddText,
		ui.AddTriangleFilled
	-- A ring reaches as far as the markers count it, its stroke's outer edge
	-- and half a pixel of smoothing: two rings overlap where the markers
	-- take them to.
	ui.AddCircle = function(c, r, colour, segments, thickness, ...)
		table.insert(drawn.rings, { x = c.x, y = c.y, r = r + (thickness or 1) * 0.5 + 0.5 })
		return circle(c, r, colour, segments, thickness, ...)
	end
	ui.AddLine = function(a, b, ...)
		table.insert(drawn.lines, { a.x, a.y, b.x, b.y })
		return line(a, b, ...)
	end
	ui.AddRectFilled = function(min, max, ...)
		box = { min.x, min.y, max.x, max.y, arrow = afterArrow }
		afterArrow = false
		return rect(min, max, ...)
	end
	ui.AddText = function(p, c, t, ...)
		if box and type(t) == 'string' then
			box.text = t
			table.insert(drawn.boxes, box)
		end
		box = nil
		return text(p, c, t, ...)
	end
	ui.AddTriangleFilled = function(a, b, c, ...)
		table.insert(drawn.arrows, { a, b, c })
		afterArrow = true
		return triangle(a, b, c, ...)
	end
	-- Each window but the markers' own, where it lay as it ended.
	local begin, finish, opened = ui.Begin, ui.End, {}
	ui.Begin = function(name, ...)
		table.insert(opened, name)
		return begin(name, ...)
	end
	ui.End = function(...)
		local name = table.remove(opened)
		if name and name ~= 'hudMarkers' then
			local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
			table.insert(drawn.windows, { pos.x, pos.y, pos.x + size.x, pos.y + size.y, name = name })
		end
		return finish(...)
	end

	-- The faults of the frame, each kind once.
	local faults = {}
	local function fail(kind, what)
		if markCheck.reported[kind] then return end
		markCheck.reported[kind] = true
		table.insert(faults, 'Test failure: ' .. kind .. ': ' .. what)
	end
	-- Whether the triangle and the box overlap: no axis of the box's sides or
	-- the triangle's edges separates them.
	local function arrowMeets(t, b)
		local corners = { Vector2(b[1], b[2]), Vector2(b[3], b[2]), Vector2(b[3], b[4]), Vector2(b[1], b[4]) }
		local axes = { Vector2(1, 0), Vector2(0, 1) }
		for i = 1, 3 do
			local e = t[i % 3 + 1] - t[i]
			table.insert(axes, Vector2(-e.y, e.x))
		end
		for _, axis in ipairs(axes) do
			local function span(points)
				local lo, hi = math.huge, -math.huge
				for _, p in ipairs(points) do
					local v = p.x * axis.x + p.y * axis.y
					lo, hi = math.min(lo, v), math.max(hi, v)
				end
				return lo, hi
			end
			local lo1, hi1 = span(t)
			local lo2, hi2 = span(corners)
			if hi1 <= lo2 or hi2 <= lo1 then return false end
		end
		return true
	end
	-- The name a label shows: its text without the distance and the count of
	-- the ring's other bodies.
	local function nameOf(t)
		local name = t:match('^(.-)  [^ ]+ [^ ]+$') or t
		return name:match('^(.*) %+%d+$') or name
	end

	-- The count of other bodies a label's text gives ("... +3  1.2 km").
	local function countOf(t)
		local name = t:match('^(.-)  [^ ]+ [^ ]+$') or t
		return tonumber(name:match(' %+(%d+)$') or 0)
	end
	local function isCraft(body)
		return body:isa('Ship') or body:isa('CargoBody')
	end
	-- A ring of the widest reach (a group's) at (x, y) meets a window, or
	-- comes nearer than `room` pixels more.
	local ringReach = markersizes.widestReach
	-- How much further than its own ring's edge a label keeps from any
	-- other's (one its own overlaps aside), for a player to pair them.
	local clearly = 3
	local function covered(x, y, windows, room)
		local reach = ringReach + room
		for _, w in ipairs(windows) do
			if x > w[1] - reach and x < w[3] + reach and y > w[2] - reach and y < w[4] + reach then
				return true
			end
		end
		return false
	end
	local function whole(x, y, w, h)
		return x >= ringReach and y >= ringReach and x <= w - ringReach and y <= h - ringReach
	end
	-- How far a ring at p that meets a window or the screen's edge must move
	-- to keep as far from every window as the markers keep a ring, whole on a screen of w x h: searched
	-- outwards on circles 3 px apart, 48 points each, so never less than the
	-- way out.
	local function wayOut(p, windows, w, h)
		if whole(p.x, p.y, w, h) and not covered(p.x, p.y, windows, 0) then return 0 end
		for t = 3, 900, 3 do
			for k = 0, 47 do
				local x, y = p.x + t * math.cos(k * math.pi / 24), p.y + t * math.sin(k * math.pi / 24)
				if whole(x, y, w, h) and not covered(x, y, windows, markersizes.besideWindow) then
					return t
				end
			end
		end
		return math.huge
	end

	-- Drops what was drawn since the last check: a frame not checked.
	function markCheck.Forget()
		drawn, box, afterArrow = nothingDrawn(), nil, false
	end
	-- What the loading screen and the menus drew before a game is none of
	-- its HUD's: a game's first frame may be checked.
	require('Event').Register('onGameStart', markCheck.Forget)

	function markCheck.Frame()
		local gui = Engine.cvgui
		local w, h = gui.screen_width, gui.screen_height
		local radarRect = markersizes.RadarRect(Vector2(w, h))
		local radar = { radarRect.min.x, radarRect.min.y, radarRect.max.x, radarRect.max.y, name = 'radar' }
		local windows = { radar }
		for _, window in ipairs(drawn.windows) do table.insert(windows, window) end
		markCheck.windows = windows
		local nav = Game.player:GetNavTarget()
		local bodies, groups, inView = {}, ui.GetProjectedBodiesGrouped(markergroups.collapse, markergroups.markedRange), {}
		markCheck.groups = math.max(markCheck.groups, #groups)
		for _, group in ipairs(groups) do
			for _, body in ipairs(group.bodies) do
				local name = bodyName(body)
				bodies[name] = bodies[name] or {}
				table.insert(bodies[name], body)
				table.insert(inView, body)
			end
		end
		-- Where a body projects, and how far from there its ring may show to
		-- keep out from under a window.
		local spots = {}
		local function spot(body)
			if not spots[body] then
				local _, pos = Engine.GetBodyProjectedScreenPosition(body)
				spots[body] = { pos = pos, out = wayOut(pos, windows, w, h) }
			end
			return spots[body]
		end
		-- Whether the ring is the body's: at its projection, or beside the
		-- window that covers it there.
		local function atRing(body, r)
			local s = spot(body)
			local d = (s.pos - Vector2(r.x, r.y)):length()
			return d < 1 or s.out > 0 and d <= s.out + 3
		end
		local function inRadar(x, y)
			return x >= radar[1] and x <= radar[3] and y >= radar[2] and y <= radar[4]
		end
		local rings, boxes, lines = drawn.rings, drawn.boxes, {}
		for _, l in ipairs(drawn.lines) do
			if not (inRadar(l[1], l[2]) and inRadar(l[3], l[4])) then table.insert(lines, l) end
		end
		markCheck.labels, markCheck.lines = markCheck.labels + #boxes, markCheck.lines + #lines
		-- Each line's ring and label.
		for _, l in ipairs(lines) do
			l.ring, l.box = markGeometry.lineRing(l, rings, 0, 0.6), markGeometry.lineBox(l, boxes, 0.6)
			if not l.ring or not l.box then fail('line joins no ring to a label', string.format('%d %d %d %d', l[1], l[2], l[3], l[4])) end
			if l.box then l.box.line = l end
		end
		for _, r in ipairs(rings) do
			if r.x < r.r - 0.01 or r.y < r.r - 0.01 or r.x > w - r.r + 0.01 or r.y > h - r.r + 0.01 then
				fail('ring cut by the edge of the screen', string.format('%.1f %.1f', r.x, r.y))
			end
			for _, window in ipairs(windows) do
				if markGeometry.toBox(r, window) < r.r then
					fail('ring under a HUD window', string.format('%d %d under %s', r.x, r.y, window.name))
				end
			end
		end
		-- Each ring's label ({ box, body it names, count }).
		local named = {}
		for i, b in ipairs(boxes) do
			local candidates = not b.arrow and bodies[nameOf(b.text)]
			local own = b.line and b.line.ring
			if candidates and not own then
				-- The nearest ring, or the nearest of a body of that name where
				-- the label is beside it (a ring it overlaps may be as near).
				local nearest, byName
				for _, r in ipairs(rings) do
					local d = markGeometry.toBox(r, b)
					if not nearest or d < markGeometry.toBox(nearest, b) then nearest = r end
					local at = false
					for _, body in ipairs(candidates) do at = at or atRing(body, r) end
					if at and (not byName or d < markGeometry.toBox(byName, b)) then byName = r end
				end
				own = byName and markGeometry.toBox(byName, b) <= byName.r + 5 and byName or nearest
				if own and markGeometry.toBox(own, b) > own.r + 5 then
					fail('label apart from its ring without a line', string.format('%s (%d %d %d %d, the nearest ring %d %d)', b.text,
						b[1], b[2], b[3], b[4], own.x, own.y))
				end
			end
			-- A ring's count of bodies alone, where its name found no room:
			-- beside the nearest ring or at the end of its line.
			local alone = not b.arrow and tonumber(b.text:match('^(%d+)$'))
			if alone and not own then
				for _, r in ipairs(rings) do
					if not own or markGeometry.toBox(r, b) < markGeometry.toBox(own, b) then own = r end
				end
				if own and markGeometry.toBox(own, b) > own.r + 5 then
					fail('count apart from its ring without a line', string.format('%s (%d %d)', b.text, b[1], b[2]))
				end
			end
			if (candidates or alone) and own then
				local main
				for _, body in ipairs(candidates or {}) do
					if not main and atRing(body, own) then main = body end
				end
				if candidates and not main then fail('label on a ring not its own', b.text) end
				if named[own] then fail('ring named twice', b.text .. ' and ' .. named[own].box.text) end
				named[own] = { box = b, body = main, count = alone and alone - 1 or countOf(b.text) }
			end
			local ownGap = own and markGeometry.toBox(own, b) - own.r
			for _, r in ipairs(rings) do
				local d = markGeometry.toBox(r, b)
				if d < r.r then fail('label over a ring', b.text) end
				if r ~= own and not (own and markGeometry.ringsOverlap(r, own)) and d < r.r + 8 then
					fail('label next to a ring not its own', b.text)
				end
				if own and r ~= own and not markGeometry.ringsOverlap(r, own) and d - r.r < ownGap + clearly then
					fail('label not clearly nearer its own ring than another', string.format('%s (%.1f px from the ring at %d %d, %.1f from its own)',
						b.text, d - r.r, r.x, r.y, ownGap))
				end
			end
			for _, window in ipairs(windows) do
				if markGeometry.boxesMeet(b, window) then fail('label over a HUD window', b.text .. ' over ' .. (window.name)) end
			end
			for _, t in ipairs(drawn.arrows) do
				if arrowMeets(t, b) then fail('label over the arrow', b.text) end
			end
			for j = i + 1, #boxes do
				local o = boxes[j]
				if markGeometry.boxesMeet(b, o) then fail('label over a label', b.text) end
			end
		end
		for i, r in ipairs(rings) do
			for j = i + 1, #rings do
				local o = rings[j]
				if named[r] and named[o] and named[r].body and named[o].body and markGeometry.ringsOverlap(r, o) and
					isCraft(named[r].body) == isCraft(named[o].body) then
					fail('rings of one kind overlap', named[r].box.text .. ' and ' .. named[o].box.text)
				end
			end
		end
		-- Every ring names its body and counts the others; the labels count
		-- every body once.
		if ui.ShouldShowLabels() then
			local counted = 0
			for _, r in ipairs(rings) do
				if named[r] then
					counted = counted + 1 + named[r].count
				else
					local owners = 0
					for _, body in ipairs(inView) do
						if atRing(body, r) then owners = owners + 1 end
					end
					fail('ring neither named nor counted', string.format('%d %d, %d bodies at it', r.x, r.y, owners))
				end
			end
			if counted ~= #inView then
				fail('bodies counted', string.format('the labels count %d bodies of %d in view', counted, #inView))
			end
		end
		for _, window in ipairs(windows) do
			local n = 0
			for _, body in ipairs(inView) do
				local p = spot(body).pos
				n = n + ((p.x > window[1] and p.x < window[3] and p.y > window[2] and p.y < window[4]) and 1 or 0)
			end
			markCheck.under[window.name] = math.max(markCheck.under[window.name] or 0, n)
		end
		-- Each body near a ring: within the join reach of where it shows, out
		-- from under a window, and some pixels for the search's steps.
		local function reaches(body, r)
			local s = spot(body)
			return (s.pos - Vector2(r.x, r.y)):length() <= s.out + markergroups.joinReach + 10
		end
		for _, body in ipairs(inView) do
			local near = false
			for _, r in ipairs(rings) do near = near or reaches(body, r) end
			if not near then
				local s = spot(body)
				fail('body far from every ring', string.format('%s at %d %d', bodyName(body), s.pos.x, s.pos.y))
			end
		end
		for r, label in pairs(named) do
			local main = label.body
			if main and main ~= nav then
				local lesser = 0
				for _, body in ipairs(inView) do
					if body ~= main and reaches(body, r) and not body:IsMoreImportantThan(main) then lesser = lesser + 1 end
				end
				if lesser < label.count then
					fail('label names a lesser body than it counts', string.format('%s with %d bodies near ranking after it', label.box.text, lesser))
				end
			end
		end
		for i, l in ipairs(lines) do
			for _, window in ipairs(windows) do
				if markGeometry.lineUnderBox(l, window) then
					fail('line over a HUD window', (l.box and l.box.text or '?') .. ' over ' .. (window.name))
				end
			end
			for _, r in ipairs(rings) do
				if r ~= l.ring and not (l.ring and markGeometry.ringsOverlap(r, l.ring)) and
					markGeometry.ringNearLine(r, l, 0) then
					fail('line over a ring', l.box and l.box.text or '?')
				end
			end
			for _, b in ipairs(boxes) do
				if b ~= l.box and markGeometry.lineUnderBox(l, b) then fail('line under a label', b.text) end
			end
			for j = i + 1, #lines do
				if markGeometry.linesCross(l, lines[j]) then fail('lines crossed', l.box and l.box.text or '?') end
			end
		end
		-- The marks of the first frame with a fault, to tell what went wrong,
		-- or of one asked for, then the faults.
		if #faults > 0 and not markCheck.shown or markCheck.showNext then
			markCheck.shown = markCheck.shown or #faults > 0
			markCheck.showNext = false
			for _, r in ipairs(rings) do print(string.format('Marks: ring %.1f %.1f %.2f', r.x, r.y, r.r)) end
			for _, b in ipairs(boxes) do print(string.format('Marks: label %.1f %.1f %.1f %.1f %s', b[1], b[2], b[3], b[4], b.text)) end
			for _, l in ipairs(lines) do print(string.format('Marks: line %.1f %.1f %.1f %.1f', l[1], l[2], l[3], l[4])) end
			for _, window in ipairs(drawn.windows) do
				print(string.format('Marks: window %.1f %.1f %.1f %.1f %s', window[1], window[2], window[3], window[4], window.name))
			end
		end
		for _, fault in ipairs(faults) do print(fault) end
		faults = {}
		markCheck.Forget()
	end
end
