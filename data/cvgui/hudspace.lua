-- The screen rectangles the world view's HUD windows took this frame, so
-- that the markers' labels keep clear of them. The HUD clears and fills it
-- each frame before the markers draw.
local hudspace = { rects = {} }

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

return hudspace
