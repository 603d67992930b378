#pragma once

// The beginning of a Lua chunk that checks where the HUD's marks lie: a
// local table `markGeometry` of the plane geometry the checks share, over
// rings { x =, y =, r = (reach) }, boxes { x0, y0, x1, y1 } and lines
// { x0, y0, x1, y1 }, in screen pixels.
inline const char* const MarkGeometryLua = R"(
local markGeometry = {}
function markGeometry.boxesMeet(a, b)
	return a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]
end
-- From the ring's centre to the nearest point of the box.
function markGeometry.toBox(r, b)
	local x, y = math.max(b[1], math.min(b[3], r.x)), math.max(b[2], math.min(b[4], r.y))
	return math.sqrt((x - r.x) ^ 2 + (y - r.y) ^ 2)
end
-- Whether the two rings overlap.
function markGeometry.ringsOverlap(a, b)
	return (a.x - b.x) ^ 2 + (a.y - b.y) ^ 2 < (a.r + b.r) ^ 2
end
-- Whether the line comes within the ring's reach and `margin` of its centre.
function markGeometry.ringNearLine(r, l, margin)
	local dx, dy = l[3] - l[1], l[4] - l[2]
	local t = math.max(0, math.min(1, ((r.x - l[1]) * dx + (r.y - l[2]) * dy) / (dx * dx + dy * dy)))
	return (l[1] + t * dx - r.x) ^ 2 + (l[2] + t * dy - r.y) ^ 2 < (r.r + margin) ^ 2
end
local function side(ax, ay, bx, by, cx, cy)
	return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
end
function markGeometry.linesCross(a, b)
	return side(a[1], a[2], a[3], a[4], b[1], b[2]) * side(a[1], a[2], a[3], a[4], b[3], b[4]) < 0 and
		side(b[1], b[2], b[3], b[4], a[1], a[2]) * side(b[1], b[2], b[3], b[4], a[3], a[4]) < 0
end
-- Whether the line passes through the box's inside (by more than a pixel).
function markGeometry.lineUnderBox(l, b)
	for i = 1, 99 do
		local x, y = l[1] + i / 100 * (l[3] - l[1]), l[2] + i / 100 * (l[4] - l[2])
		if x > b[1] + 1 and x < b[3] - 1 and y > b[2] + 1 and y < b[4] - 1 then return true end
	end
	return false
end
-- The ring a joining line leaves: the one whose edge (`edge` pixels past
-- its reach) the line starts at, straight out from its centre, to within
-- `near` pixels. Where rings overlap, a line can start as near the edge of
-- another as of its own; it points away from its own ring's centre only.
function markGeometry.lineRing(l, rings, edge, near)
	local dx, dy = l[3] - l[1], l[4] - l[2]
	local length = math.sqrt(dx * dx + dy * dy)
	if length == 0 then return nil end
	local best, miss
	for _, r in ipairs(rings) do
		local reach = (r.r + edge) / length
		local off = math.sqrt((r.x + dx * reach - l[1]) ^ 2 + (r.y + dy * reach - l[2]) ^ 2)
		if off < near and (not best or off < miss) then best, miss = r, off end
	end
	return best
end
-- The label a joining line ends at: the box whose edge its end lies on, to
-- within `near` pixels, and which the line runs on into. A box touching
-- that one at the line's end is not its label.
function markGeometry.lineBox(l, boxes, near)
	local dx, dy = l[3] - l[1], l[4] - l[2]
	local length = math.sqrt(dx * dx + dy * dy)
	if length == 0 then return nil end
	local x, y = l[3] + dx / length, l[4] + dy / length
	for _, b in ipairs(boxes) do
		if markGeometry.onEdge(l[3], l[4], b, near) and x > b[1] and x < b[3] and y > b[2] and y < b[4] then
			return b
		end
	end
	return nil
end
-- Whether the point lies on the box's edge, to within `near` pixels.
function markGeometry.onEdge(x, y, b, near)
	local inside = x > b[1] - near and x < b[3] + near and y > b[2] - near and y < b[4] + near
	return inside and (math.abs(x - b[1]) < near or math.abs(x - b[3]) < near or math.abs(y - b[2]) < near or
		math.abs(y - b[4]) < near)
end
)";
