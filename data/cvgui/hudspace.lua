-- The world view's HUD windows: the screen rectangles they took this frame,
-- so that the markers keep their rings and labels clear of them (the HUD
-- clears and fills it each frame before the markers draw), those of them
-- that hold buttons, which the menus over the world view leave to be
-- clicked, and the backing under their text.
local hudspace = { rects = {}, controls = {}, menus = {} }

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

-- The menus over the world view (the game menu, its controls panel) the
-- last frame drew, which the markers keep their labels clear of: the menus
-- draw after the markers, and set them anew each frame.
function hudspace.SetMenus(rects)
	hudspace.menus = rects
end

function hudspace.Clear()
	hudspace.rects, hudspace.controls = {}, {}
end

-- Records the current window's rectangle (between Begin and End), among the
-- controls too when it holds buttons (`buttons`).
function hudspace.AddCurrentWindow(ui, buttons)
	local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
	local rect = { min = pos, max = pos + size }
	table.insert(hudspace.rects, rect)
	if buttons then table.insert(hudspace.controls, rect) end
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

-- Whether something reaching `reach` pixels (Vector2: across and down)
-- round (x, y) meets any of the rectangles.
local function covered(x, y, reach, rects)
	for _, r in ipairs(rects) do
		if x > r.min.x - reach.x and x < r.max.x + reach.x and y > r.min.y - reach.y and y < r.max.y + reach.y then
			return true
		end
	end
	return false
end

-- Whether something reaching that far round (x, y) shows whole on the screen.
local function whole(x, y, reach, screen)
	return x >= reach.x and y >= reach.y and x <= screen.x - reach.x and y <= screen.y - reach.y
end

-- The nearest place to pos (Vector2) where something reaching `reach`
-- (Vector2) round it keeps `room` pixels more from each rectangle and shows
-- whole on the screen. Such a place lies on an edge (grown by the reach and
-- room) of a rectangle or of the screen, level with pos or at a corner of
-- two edges. Nil where no place is clear.
local function nearestClear(pos, reach, rects, screen, room)
	local away = reach + Vector2(room, room)
	local xs, ys = { pos.x, reach.x, screen.x - reach.x }, { pos.y, reach.y, screen.y - reach.y }
	for _, r in ipairs(rects) do
		xs[#xs + 1], xs[#xs + 2] = r.min.x - away.x, r.max.x + away.x
		ys[#ys + 1], ys[#ys + 2] = r.min.y - away.y, r.max.y + away.y
	end
	local bestX, bestY, best
	for _, x in ipairs(xs) do
		for _, y in ipairs(ys) do
			local d = (x - pos.x) ^ 2 + (y - pos.y) ^ 2
			if (not best or d < best) and whole(x, y, reach, screen) and not covered(x, y, away, rects) then
				bestX, bestY, best = x, y, d
			end
		end
	end
	return best and Vector2(bestX, bestY)
end

-- Where a mark reaching `reach` pixels round its centre shows when its
-- centre belongs at pos (Vector2): there, where it meets none of the
-- rectangles ({ min =, max = } each) and shows whole on a screen of that
-- size (Vector2); else at the nearest place where it keeps `room` pixels
-- more from each and shows whole, so that a window never hides it, the
-- screen's edge never cuts it, and it never comes to lie in a gap between
-- two windows too narrow for anything beside it. Nil where no place is
-- clear.
function hudspace.Uncovered(pos, reach, rects, screen, room)
	local around = Vector2(reach, reach)
	if whole(pos.x, pos.y, around, screen) and not covered(pos.x, pos.y, around, rects) then return pos end
	return nearestClear(pos, around, rects, screen, room)
end

-- Where a panel of that size (Vector2) goes that belongs at min (Vector2,
-- its top left corner) on a screen of that size: there, where it keeps
-- `room` pixels from each of the rectangles (the HUD's controls a menu
-- leaves to be clicked); else at the nearest place that does, shrunk where
-- none does at its size. Gives its top left corner and size.
function hudspace.PanelClear(min, size, rects, screen, room)
	for _ = 1, 8 do
		local half = size * 0.5
		local centre = nearestClear(min + half, half, rects, screen, room)
		if centre then return centre - half, size end
		min, size = min + size * 0.05, size * 0.9
	end
	return min, size
end

return hudspace
