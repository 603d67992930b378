-- The world view's HUD windows: the screen rectangles they took this frame,
-- so that the markers' labels keep clear of them (the HUD clears and fills
-- it each frame before the markers draw), and the backing under their text.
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

return hudspace
