#pragma once

#include "../support/MarkGeometry.h"

#include <string>

// A piece of a test module (among the game's modules) that checks, from
// what the world view's markers drew, that a player can pair every name
// with its ring: call `markCheck.Frame()` once a frame's HUD is drawn, and
// `markCheck.Forget()` instead in a frame not checked. It reads the draw
// calls: the rings (circles), the joining lines (lines not wholly inside
// the radar), the labels (a filled box and the text drawn in it) and the
// combat arrow (a filled triangle; the box drawn right after it is its
// name, which names no ring). Each ring has one label, of a body whose ring
// it is (its projection at the ring's centre), beside the ring or at the end
// of a line straight out from the ring's edge (where rings overlap, a line
// may start on the edge of both: it is the ring's it points away from the
// centre of); no label meets a ring, the arrow or
// another label, nor comes as near another ring as a label beside its own
// (but one its own overlaps); no line passes another ring (but one its own
// overlaps), crosses another line or runs under a label.
// The first fault of each kind ends the test ("Test failure: ..."), the
// marks of its frame logged before it ("Marks: ..."), as they are of the
// next frame checked after `markCheck.showNext` is set. `markCheck.groups` is
// the most groups of bodies in view of a frame (as the markers group them
// before they join those whose names find no room), `markCheck.labels` and
// `markCheck.lines` count the labels and lines checked. Put after the HUD text probe.
inline const std::string HudMarkCheckModule = std::string(MarkGeometryLua) + R"(
local markCheck = { groups = 0, labels = 0, lines = 0, reported = {} }
do
	local ui = require 'CvGui'
	local bodyName = require 'cvgui.bodyname'
	local drawn = { rings = {}, lines = {}, boxes = {}, arrows = {} }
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

	-- Drops what was drawn since the last check: a frame not checked.
	function markCheck.Forget()
		drawn, box, afterArrow = { rings = {}, lines = {}, boxes = {}, arrows = {} }, nil, false
	end

	function markCheck.Frame()
		local gui = Engine.cvgui
		local w, h = gui.screen_width, gui.screen_height
		local radar = { (w - 260) * 0.5, h - 190, (w + 260) * 0.5, h - 10 }
		local bodies, groups = {}, ui.GetProjectedBodiesGrouped(24, 1e6)
		markCheck.groups = math.max(markCheck.groups, #groups)
		for _, group in ipairs(groups) do
			for _, body in ipairs(group.bodies) do
				local name = bodyName(body)
				bodies[name] = bodies[name] or {}
				table.insert(bodies[name], body)
			end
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
					for _, body in ipairs(candidates) do
						local _, pos = Engine.GetBodyProjectedScreenPosition(body)
						at = at or (pos - Vector2(r.x, r.y)):length() < 1
					end
					if at and (not byName or d < markGeometry.toBox(byName, b)) then byName = r end
				end
				own = byName and markGeometry.toBox(byName, b) <= byName.r + 5 and byName or nearest
				if own and markGeometry.toBox(own, b) > own.r + 5 then
					fail('label apart from its ring without a line', string.format('%s (%d %d %d %d, the nearest ring %d %d)', b.text,
						b[1], b[2], b[3], b[4], own.x, own.y))
				end
			end
			if candidates and own then
				local found = false
				for _, body in ipairs(candidates) do
					local _, pos = Engine.GetBodyProjectedScreenPosition(body)
					found = found or (pos - Vector2(own.x, own.y)):length() < 1
				end
				if not found then fail('label on a ring not its own', b.text) end
				if named[own] then fail('ring named twice', b.text .. ' and ' .. named[own]) end
				named[own] = b.text
			end
			for _, r in ipairs(rings) do
				local d = markGeometry.toBox(r, b)
				if d < r.r then fail('label over a ring', b.text) end
				if r ~= own and not (own and markGeometry.ringsOverlap(r, own)) and d < r.r + 8 then
					fail('label next to a ring not its own', b.text)
				end
			end
			for _, t in ipairs(drawn.arrows) do
				if arrowMeets(t, b) then fail('label over the arrow', b.text) end
			end
			for j = i + 1, #boxes do
				local o = boxes[j]
				if markGeometry.boxesMeet(b, o) then fail('label over a label', b.text) end
			end
		end
		if ui.ShouldShowLabels() then
			for _, r in ipairs(rings) do
				if not named[r] then fail('ring unnamed', string.format('%d %d', r.x, r.y)) end
			end
		end
		for i, l in ipairs(lines) do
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
		end
		for _, fault in ipairs(faults) do print(fault) end
		faults = {}
		markCheck.Forget()
	end
end
)";
