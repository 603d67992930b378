-- Where the combat target's arrow goes while the target is off screen: at
-- the screen's edge in the direction of the target (straight behind: the
-- top), with its name behind it, clear of it. Where the two would cover the
-- radar (a target below or behind), they move along the bottom edge to the
-- radar's side the target lies towards, or above it. Where a ring lies
-- under the name, the name moves further behind the arrow, a ring's width
-- at a time, or aside along the edge, a row at a time, to the nearest place
-- clear of every ring (the label placer's layout knows the rings).
local hudspace = require 'cvgui.hudspace'

local combatarrow = {}

local margin, length, width, nameGap = 40, 18, 9, 6
-- A ring's width, and the room between two rows of names.
local nameStep, rowGap = 20, 4

-- For the arrow's tip at `tip` pointing along d: its triangle, the box
-- round it, where its name of that size goes (beyond the triangle's base
-- by the name box's reach along d, so that the two never meet) and the box
-- round both (min, max).
local function arrowBox(tip, d, size)
	local side = Vector2(-d.y, d.x)
	local triangle = { tip, tip - d * length + side * width, tip - d * length - side * width }
	local half = Vector2(size.x * 0.5 + 2, size.y * 0.5 + 1)
	local centre = tip - d * (length + nameGap + math.abs(d.x) * half.x + math.abs(d.y) * half.y)
	local a, b, c = triangle[1], triangle[2], triangle[3]
	local round = { min = Vector2(math.min(a.x, b.x, c.x), math.min(a.y, b.y, c.y)),
		max = Vector2(math.max(a.x, b.x, c.x), math.max(a.y, b.y, c.y)) }
	return {
		triangle = triangle, round = round, centre = centre,
		min = Vector2(math.min(centre.x - half.x, round.min.x), math.min(centre.y - half.y, round.min.y)),
		max = Vector2(math.max(centre.x + half.x, round.max.x), math.max(centre.y + half.y, round.max.y)),
	}
end

-- The arrow towards a target off screen in the direction d (a Vector2 on
-- the screen) with its name (`text`, as the label placer takes texts), on a
-- screen of that size with the radar's rectangle at its bottom: its
-- `triangle` and its name's placement (`name`). Both are taken in the
-- layout, which holds the rings and, after, the rings' labels.
function combatarrow.Place(d, text, screen, radar, layout)
	d = d:length() > 1e-6 and d:normalized() or Vector2(0, -1)
	local size = Vector2(text.w, text.h)
	-- On an ellipse just inside the edges, clear of the corners.
	local tip = Vector2(screen.x * 0.5 + d.x * (screen.x * 0.5 - margin), screen.y * 0.5 + d.y * (screen.y * 0.5 - margin))
	local arrow = arrowBox(tip, d, size)
	if hudspace.AnyOverlaps({ radar }, arrow.min, arrow.max) then
		local reach = size.x * 0.5 + length + 16
		local x = d.x < 0 and radar.min.x - reach or radar.max.x + reach
		tip = Vector2(math.max(margin, math.min(screen.x - margin, x)), tip.y)
		arrow = arrowBox(tip, d, size)
		if hudspace.AnyOverlaps({ radar }, arrow.min, arrow.max) then
			tip = Vector2(tip.x, tip.y - (arrow.max.y - radar.min.y) - 4)
			arrow = arrowBox(tip, d, size)
		end
	end
	layout:AddBox(arrow.round.min, arrow.round.max)
	local aside = Vector2(-d.y, d.x) * (size.y + rowGap)
	return { triangle = arrow.triangle, name = layout:PlaceNear(arrow.centre, d * -nameStep, aside, { text }) }
end

return combatarrow
