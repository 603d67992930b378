-- Where a ring's label goes on the HUD: beside, above or below its ring,
-- on screen and clear of what it must not cover (the HUD's windows, the
-- radar, every ring, the combat arrow and its name, the labels already
-- placed); where all those are taken, in a stack
-- of rows above or below the ring or beside those, the caller joining it to
-- its ring.
local hudspace = require 'cvgui.hudspace'

local labelplace = {}

-- Rows of a stack are this many pixels apart beyond the text's height,
-- its columns beyond the text's width.
local rowGap, columnGap = 3, 8

-- A label's places round its ring, in order of preference: right, left,
-- above, below (offsets of the text's top-left corner; w, h its size).
local function beside(pos, w, h, ringRadius)
	local gap = ringRadius + 4
	return {
		Vector2(pos.x + gap, pos.y - h * 0.5),
		Vector2(pos.x - gap - w, pos.y - h * 0.5),
		Vector2(pos.x - w * 0.5, pos.y - gap - h),
		Vector2(pos.x - w * 0.5, pos.y + gap),
	}
end

-- The rows of the stacks over and under the ring, nearest the ring first:
-- in the column centred on it where the screen allows and, where that is
-- full (the names of a crowd of rings), in the columns a label's width to
-- its right and left; on a tie the place above before the one below. An
-- iterator, as a label usually takes one of the first places.
local function stacked(pos, w, h, ringRadius, screen)
	local row, top, bottom = h + rowGap, pos.y - ringRadius - 4 - h, pos.y + ringRadius + 4
	local centre = math.max(2, math.min(screen.x - w - 2, pos.x - w * 0.5))
	local lanes = {}
	for _, x in ipairs({ centre, centre + w + columnGap, centre - w - columnGap }) do
		if x >= 2 and x + w <= screen.x - 2 then
			table.insert(lanes, { x = x, y = top, step = -row })
			table.insert(lanes, { x = x, y = bottom, step = row })
		end
	end
	return function()
		local nearest, distance
		for _, lane in ipairs(lanes) do
			if lane.y >= 0 and lane.y + h <= screen.y then
				local d = (lane.x + w * 0.5 - pos.x) ^ 2 + (lane.y + h * 0.5 - pos.y) ^ 2
				if not distance or d < distance then nearest, distance = lane, d end
			end
		end
		if not nearest then return nil end
		local at = Vector2(nearest.x, nearest.y)
		nearest.y = nearest.y + nearest.step
		return at
	end
end

-- The places of a list in turn.
local function each(places)
	local i = 0
	return function()
		i = i + 1
		return places[i]
	end
end

-- The text's top-left corner and its box (min, max, with a small margin) at
-- the first place round a ring at pos that lies on a screen of that size
-- and meets no rectangle of the lists in `avoid`; nil where no place does.
-- The places beside the ring are tried, or with `stack` true the rows of
-- the stacks instead.
function labelplace.Find(pos, size, ringRadius, screen, avoid, stack)
	local places = stack and stacked(pos, size.x, size.y, ringRadius, screen) or
		each(beside(pos, size.x, size.y, ringRadius))
	for at in places do
		local min, max = Vector2(at.x - 2, at.y - 1), Vector2(at.x + size.x + 2, at.y + size.y + 1)
		if labelplace.Clear(min, max, screen, avoid) then return at, min, max end
	end
	return nil
end

-- Whether the box from min to max lies on a screen of that size and meets
-- no rectangle of the lists in `avoid`.
function labelplace.Clear(min, max, screen, avoid)
	if min.x < 0 or min.y < 0 or max.x > screen.x or max.y > screen.y then return false end
	for _, rects in ipairs(avoid) do
		if hudspace.AnyOverlaps(rects, min, max) then return false end
	end
	return true
end

return labelplace
