-- The sizes the world view's markers and radar are drawn at (cvgui/views/
-- hudmarkers.lua), in screen pixels: a ring's radius and how far the widest
-- ring reaches, how far a ring keeps beside a HUD window, and the radar's
-- rectangle at the bottom of the screen.
local markersizes = {}

markersizes.markerRadius = 8
-- How far the ring of a group reaches round its centre (its stroke's outer
-- edge and half a pixel of smoothing); a ring that would show under a HUD
-- window shows beside it, this much further from it and any other window.
markersizes.widestReach = markersizes.markerRadius + 2.5 * 0.5 + 0.5
markersizes.besideWindow = 12

markersizes.radarSize = Vector2(260, 180)

-- The radar's rectangle ({ min =, max = }) on a screen of that size, 10
-- pixels above its bottom edge.
function markersizes.RadarRect(screen)
	local min = Vector2((screen.x - markersizes.radarSize.x) * 0.5, screen.y - markersizes.radarSize.y - 10)
	return { min = min, max = min + markersizes.radarSize }
end

return markersizes
