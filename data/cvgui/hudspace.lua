-- The world view's HUD windows: the screen rectangles they took this frame,
-- so that the markers keep their rings and labels clear of them (the HUD
-- clears and fills it each frame before the markers draw), and the backing
-- under their text.
local hudspace = { rects = {} }

-- Dark and half see-through: the HUD's light text reads over any scene, a
-- lit station door or a star as well as the dark of space.
local backing = Color(0, 0, 0, 170)

-- Begins a HUD window of text (ui.Begin's arguments and answer) on the
-- backing, without a frame.
function hudspace.BeginBacked(ui, name, flags)
	ui.PushStyleColor("WindowBg", backing)
	ui.PushStyleVar("WindowBorderSize", 0)
	local shown = ui.Begin(name, flags)
	ui.PopStyleVar(1)
	ui.PopStyleColor(1)
	return shown
end

function hudspace.Clear()
	hudspace.rects = {}
end

-- Records the current window's rectangle (between Begin and End).
function hudspace.AddCurrentWindow(ui)
	local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
	table.insert(hudspace.rects, { min = pos, max = pos + size })
end

-- Whether the rectangle from min to max meets any of the rectangles given
-- ({ min = , max = } each).
function hudspace.AnyOverlaps(rects, min, max)
	for _, r in ipairs(rects) do
		if min.x < r.max.x and max.x > r.min.x and min.y < r.max.y and max.y > r.min.y then
			return true
		end
	end
	return false
end

-- Whether a mark reaching `reach` pixels round (x, y) meets any of the
-- rectangles.
local function covered(x, y, reach, rects)
	for _, r in ipairs(rects) do
		if x > r.min.x - reach and x < r.max.x + reach and y > r.min.y - reach and y < r.max.y + reach then
			return true
		end
	end
	return false
end

-- Where a mark reaching `reach` pixels round its centre shows when its
-- centre belongs at pos (Vector2): there, where it meets none of the
-- rectangles ({ min =, max = } each); else at the nearest place where it
-- keeps `room` pixels more from each and shows whole on a screen of that
-- size (Vector2), so that a window never hides it and it never comes to
-- lie in a gap between two windows too narrow for anything beside it. Such
-- a place lies on an edge (grown by the reach and room) of a rectangle or
-- of the screen, level with pos or at a corner of two edges. Nil where no
-- place is clear.
function hudspace.Uncovered(pos, reach, rects, screen, room)
	if not covered(pos.x, pos.y, reach, rects) then return pos end
	local away = reach + room
	local xs, ys = { pos.x, reach, screen.x - reach }, { pos.y, reach, screen.y - reach }
	for _, r in ipairs(rects) do
		xs[#xs + 1], xs[#xs + 2] = r.min.x - away, r.max.x + away
		ys[#ys + 1], ys[#ys + 2] = r.min.y - away, r.max.y + away
	end
	local bestX, bestY, best
	for _, x in ipairs(xs) do
		for _, y in ipairs(ys) do
			local d = (x - pos.x) ^ 2 + (y - pos.y) ^ 2
			if (not best or d < best) and x >= reach and y >= reach and x <= screen.x - reach and
				y <= screen.y - reach and not covered(x, y, away, rects) then
				bestX, bestY, best = x, y, d
			end
		end
	end
	return best and Vector2(bestX, bestY)
end

return hudspace
