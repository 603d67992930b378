#pragma once

// A piece of a test mod's module that reports what the world view's HUD
// shows a player, for tests that wait on it in the log: each text drawn as
// a widget (wrapped or not) or on a draw list, once per form (digits aside, so that a figure
// counting down is not logged each frame), as "HUD text: <text>", and each
// filled triangle (the off-screen target's arrow) as "HUD arrow at <x> <y>",
// once per 40-pixel cell; `hudProbe.Forget()` reports all anew from then
// on. Put before the module's own code.
inline const char* const HudTextProbeModule = R"(
local hudProbe = { seen = {}, arrows = {} }
-- Forgets what was reported: what shows from now on is reported again.
function hudProbe.Forget()
	hudProbe.seen, hudProbe.arrows = {}, {}
end
do
	local ui = require 'CvGui'
	local function saw(text)
		if type(text) ~= 'string' then return end
		local form = text:gsub('%d', '#')
		if not hudProbe.seen[form] then
			hudProbe.seen[form] = true
			print('HUD text: ' .. text)
		end
	end
	local text, wrapped, coloured, add, triangle = ui.Text, ui.TextWrapped, ui.TextColored, ui.AddText, ui.AddTriangleFilled
	ui.Text = function(t, ...) saw(t) return text(t, ...) end
	ui.TextWrapped = function(t, ...) saw(t) return wrapped(t, ...) end
	ui.TextColored = function(c, t, ...) saw(t) return coloured(c, t, ...) end
	ui.AddText = function(p, c, t, ...) saw(t) return add(p, c, t, ...) end
	ui.AddTriangleFilled = function(a, ...)
		local cell = string.format('%d %d', math.floor(a.x / 40), math.floor(a.y / 40))
		if not hudProbe.arrows[cell] then
			hudProbe.arrows[cell] = true
			print(string.format('HUD arrow at %d %d', math.floor(a.x), math.floor(a.y)))
		end
		return triangle(a, ...)
	end
end
)";
