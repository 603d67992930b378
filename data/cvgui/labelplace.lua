-- Where a ring's label goes on the HUD: beside, above or below its ring,
-- on screen and clear of what it must not cover (the HUD's windows, the
-- radar, every ring, the combat arrow and its name, the labels already
-- placed); where all those are taken, in a stack
-- of rows above or below the ring, the caller joining it to its ring.
local hudspace = require 'cvgui.hudspace'

local labelplace = {}

-- Rows of a stack are this many pixels apart beyond the text's height.
local rowGap = 3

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

-- The rows of the stacks over and under the ring, from the places above
-- and below it outwards, the one above before the one below, centred on the
-- ring where the screen allows, out to the screen's edges.
local function stacked(pos, w, h, ringRadius, screen)
	local x = math.max(2, math.min(screen.x - w - 2, pos.x - w * 0.5))
	local row, top, bottom = h + rowGap, pos.y - ringRadius - 4 - h, pos.y + ringRadius + 4
	local places = {}
	for k = 0, math.ceil(screen.y / row) do
		table.insert(places, Vector2(x, top - k * row))
		table.insert(places, Vector2(x, bottom + k * row))
	end
	return places
end

-- The text's top-left corner and its box (min, max, with a small margin) at
-- the first place round a ring at pos that lies on a screen of that size
-- and meets no rectangle of the lists in `avoid`; nil where no place does.
-- The places beside the ring are tried, or with `stack` true the rows of
-- the stacks instead.
function labelplace.Find(pos, size, ringRadius, screen, avoid, stack)
	local places = stack and stacked(pos, size.x, size.y, ringRadius, screen) or
		beside(pos, size.x, size.y, ringRadius)
	for _, at in ipairs(places) do
		local min, max = Vector2(at.x - 2, at.y - 1), Vector2(at.x + size.x + 2, at.y + size.y + 1)
		local clear = min.x >= 0 and min.y >= 0 and max.x <= screen.x and max.y <= screen.y
		for _, rects in ipairs(avoid) do
			clear = clear and not hudspace.AnyOverlaps(rects, min, max)
		end
		if clear then return at, min, max end
	end
	return nil
end

return labelplace
