-- Where a ring's label goes on the HUD: beside, above or below its ring,
-- on screen and clear of what it must not cover (the HUD's windows, the
-- radar, the labels already placed).
local hudspace = require 'cvgui.hudspace'

local labelplace = {}

-- A label's places round its ring, in order of preference: right, left,
-- above, below (offsets of the text's top-left corner; w, h its size).
local function places(pos, w, h, ringRadius)
	local gap = ringRadius + 4
	return {
		Vector2(pos.x + gap, pos.y - h * 0.5),
		Vector2(pos.x - gap - w, pos.y - h * 0.5),
		Vector2(pos.x - w * 0.5, pos.y - gap - h),
		Vector2(pos.x - w * 0.5, pos.y + gap),
	}
end

-- The text's top-left corner and its box (min, max, with a small margin) at
-- the first place round a ring at pos that lies on a screen of that size
-- and meets no rectangle of the lists in `avoid`; nil where no place does.
function labelplace.Find(pos, size, ringRadius, screen, avoid)
	for _, at in ipairs(places(pos, size.x, size.y, ringRadius)) do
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
