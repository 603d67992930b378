#pragma once

// A mod module's text that reports each text and button that the scripts'
// interface draws past the right edge of its window's content, where the
// window cuts it off, and each button narrower than its label, as a line
// "Cut: <text>" (once per text); a tooltip cuts nothing. An item is
// reported once it was cut in two frames running: the first frame of a
// window may lay it out before the window has its size.
inline const char* const CutItemProbe = R"(
local ui = require 'CvGui'

-- The right edge of the content of each window begun and not yet ended.
local edges = {}
local frame = nil
local cutNow, cutBefore, reported = {}, {}, {}

local function opened(...)
	local pos = ui.GetCursorScreenPos()
	edges[#edges + 1] = pos.x + ui.GetContentRegion().x
	return ...
end

local function closed(...)
	edges[#edges] = nil
	return ...
end

-- A button's label is cut when it is wider than the button.
local function check(label, button, ...)
	local now = ui.GetTime()
	if now ~= frame then
		frame, cutBefore, cutNow = now, cutNow, {}
	end
	local min, max = ui.GetItemRect()
	local edge = edges[#edges]
	local shown = label:gsub("##.*", "")
	if (edge and max.x > edge + 0.5) or (button and ui.CalcTextSize(shown).x > max.x - min.x) then
		cutNow[label] = true
		if cutBefore[label] and not reported[label] then
			reported[label] = true
			print("Cut: " .. label)
		end
	end
	return ...
end

for _, name in ipairs({ "Begin", "BeginChild" }) do
	local begin = ui[name]
	ui[name] = function(...) return opened(begin(...)) end
end
-- A tooltip grows to hold what it shows.
local beginTooltip = ui.BeginTooltip
ui.BeginTooltip = function(...)
	edges[#edges + 1] = math.huge
	return beginTooltip(...)
end
for _, name in ipairs({ "End", "EndChild", "EndTooltip" }) do
	local finish = ui[name]
	ui[name] = function(...) return closed(finish(...)) end
end
for _, name in ipairs({ "Text", "TextWrapped", "Button" }) do
	local draw = ui[name]
	ui[name] = function(label, ...) return check(label, name == "Button", draw(label, ...)) end
end
)";
