-- The world view's markers and radar, over the small HUD: a ring on each
-- body in view, bodies whose rings would overlap drawn as one group under
-- its most important body, named while the HUD shows labels, each name
-- clear of every ring, the combat arrow and the other names; a click on a
-- ring makes it the navigation target. Ships and cargo containers never
-- share a ring with a planet, star or station they are seen against (the
-- containers a mining shot knocks off a rock get a ring apart from it), but
-- share one with each other as other bodies do. The
-- combat target, when off screen, gets an arrow at the screen's edge that
-- points the way to it. At the bottom the radar shows the
-- bodies around the ship seen from above, the mouse wheel over it zooming.
require 'cvgui.views.worldview' -- the small HUD comes first
local Engine = require 'Engine'
local Game = require 'Game'
local ui = require 'CvGui'
local hudspace = require 'cvgui.hudspace'
local labelplace = require 'cvgui.labelplace'
local bodyName = require 'cvgui.bodyname'
local RadarWidget = require 'CvGui.Modules.RadarWidget'

local gui = Engine.cvgui
local handlers = gui.handlers

local overlayFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground",
	"NoInputs", "NoBringToFrontOnFocus", "NoFocusOnAppearing" }

-- Rings closer than this many pixels merge; ships, cargo and clouds farther
-- than this many metres get no ring.
local collapse = 24
local markedRange = 1e6
local markerRadius = 8

local colours = {
	body = Color(150, 200, 255, 220),
	nav = Color(0, 255, 120, 255),
	combat = Color(255, 80, 60, 255),
	label = Color(220, 230, 255, 255),
	-- Behind each label, so that it reads over a star's glow.
	labelBack = Color(0, 0, 0, 170),
	contact = Color(200, 200, 200, 255),
}

local radar = RadarWidget()
radar.minZoom = 1000
radar.maxZoom = 1024000
radar.zoom = 8000
local radarSize = Vector2(260, 180)

local function distanceText(metres)
	if metres >= 1e9 then return string.format("%.2f AU", metres / 1.49598e11) end
	if metres >= 1e4 then return string.format("%.1f km", metres / 1000) end
	return string.format("%d m", math.floor(metres))
end

-- The radar's rectangle at the bottom of the screen.
local function radarRect()
	local min = Vector2((gui.screen_width - radarSize.x) * 0.5, gui.screen_height - radarSize.y - 10)
	return { min = min, max = min + radarSize }
end

-- A label's text, its top-left corner and box, and whether it is stacked
-- away from its ring: beside the ring, with the distance or else without
-- it; or, where the ring's sides are all taken, in a row of a stack over or
-- under it. Nil where the screen has no room left.
local function placeLabel(l, screen, avoid)
	for _, stack in ipairs({ false, true }) do
		for _, text in ipairs({ l.text, l.name }) do
			local at, min, max = labelplace.Find(l.pos, ui.CalcTextSize(text), markerRadius, screen, avoid, stack)
			if at then return text, at, min, max, stack end
		end
	end
end

-- Labels in the order given (the most important first), each placed clear
-- of the HUD's windows, the radar, every ring (`rings`), the combat arrow
-- and its name (`arrow`) and the labels already placed; a stacked one
-- joined to its ring by a line. The lines go under every label, so that
-- none crosses a name.
local function drawLabels(labels, rings, arrow)
	local placed = {}
	local avoid = { hudspace.rects, { radarRect() }, rings, arrow, placed }
	local screen = Vector2(gui.screen_width, gui.screen_height)
	for _, l in ipairs(labels) do
		local text, at, min, max, stacked = placeLabel(l, screen, avoid)
		if text then
			if stacked then
				local edge = Vector2(math.max(min.x, math.min(max.x, l.pos.x)), max.y < l.pos.y and max.y or min.y)
				ui.AddLine(l.pos + (edge - l.pos):normalized() * markerRadius, edge, colours.label, 1)
			end
			table.insert(placed, { min = min, max = max, at = at, text = text })
		end
	end
	for _, p in ipairs(placed) do
		ui.AddRectFilled(p.min, p.max, colours.labelBack, 2, 0)
		ui.AddText(p.at, colours.label, p.text)
	end
end

-- Ships and containers, which the importance order ranks above some rocks.
local function isCraft(body)
	return body:isa("Ship") or body:isa("CargoBody")
end

-- Part of a group's bodies (most important first) as a group of its own,
-- ringed where its main body shows.
local function subgroup(bodies)
	local _, pos = Engine.GetBodyProjectedScreenPosition(bodies[1])
	return { mainBody = bodies[1], bodies = bodies, screenCoordinates = pos, multiple = #bodies > 1 }
end

-- The groups to ring: those of the projection, each split in two where it
-- holds ships or containers and bodies of other kinds, so that neither
-- hides the other.
local function markerGroups()
	local groups = {}
	for _, group in ipairs(ui.GetProjectedBodiesGrouped(collapse, markedRange)) do
		local crafts, others = {}, {}
		for _, body in ipairs(group.bodies) do
			table.insert(isCraft(body) and crafts or others, body)
		end
		if #crafts > 0 and #others > 0 then
			table.insert(groups, subgroup(others))
			table.insert(groups, subgroup(crafts))
		else
			table.insert(groups, group)
		end
	end
	return groups
end

-- The square a ring of that thickness covers at pos.
local function ringRect(pos, thickness)
	local reach = markerRadius + thickness * 0.5 + 0.5
	return { min = pos - Vector2(reach, reach), max = pos + Vector2(reach, reach) }
end

-- The rings, a click on one making it the navigation target; gives their
-- squares and the labels to place (none while labels are hidden).
local function drawRings(player, showLabels)
	local nav = player:GetNavTarget()
	local combat = player:GetCombatTarget()
	local clicked = ui.IsMouseClicked(0) and not ui.IsAnyItemActive()
	local mouse = ui.GetMousePos()
	local labels, rings = {}, {}
	for _, group in ipairs(markerGroups()) do
		local main = group.mainBody
		local pos = group.screenCoordinates
		local hasNav, hasCombat = false, false
		for _, body in ipairs(group.bodies) do
			hasNav = hasNav or body == nav
			hasCombat = hasCombat or body == combat
		end
		local colour = hasCombat and colours.combat or hasNav and colours.nav or colours.body
		local thickness = group.multiple and 2.5 or 1.5
		ui.AddCircle(pos, markerRadius, colour, 16, thickness)
		table.insert(rings, ringRect(pos, thickness))
		if showLabels then
			local name = bodyName(main)
			if group.multiple then name = name .. string.format(" +%d", #group.bodies - 1) end
			local text = name .. "  " .. distanceText(main:DistanceTo(player))
			-- The navigation target's label is placed first.
			table.insert(labels, hasNav and 1 or #labels + 1, { pos = pos, text = text, name = name })
		end
		if clicked and (mouse - pos):length() <= markerRadius + 2 then
			player:SetNavTarget(main ~= nav and main or nil)
		end
	end
	return rings, labels
end

-- The combat target off screen: an arrow inside the screen's edge in the
-- direction of the target (straight behind: the top), with its name behind
-- it, clear of it. Where the two would cover the radar (a target below or
-- behind), they move along the bottom edge to the radar's side the target
-- lies towards, or above it. Where a ring lies under the name, the name
-- moves further behind the arrow, a ring's width at a time.
local arrowMargin, arrowLength, arrowWidth, arrowLabelGap = 40, 18, 9, 6
local nameStep, nameSteps = 2 * markerRadius + 4, 10

-- For the arrow's tip at `tip` pointing along d: its triangle, where its
-- name of that size goes (beyond the triangle's base by the name box's
-- reach along d and `back` pixels more, so that the two never meet), the
-- name's box, the boxes of both (`rects`) and the box round both (min, max).
local function arrowBox(tip, d, size, back)
	local side = Vector2(-d.y, d.x)
	local triangle = { tip, tip - d * arrowLength + side * arrowWidth, tip - d * arrowLength - side * arrowWidth }
	local half = Vector2(size.x * 0.5 + 2, size.y * 0.5 + 1)
	local centre = tip - d * (arrowLength + arrowLabelGap + back + math.abs(d.x) * half.x + math.abs(d.y) * half.y)
	local name = { min = centre - half, max = centre + half }
	local a, b, c = triangle[1], triangle[2], triangle[3]
	local round = { min = Vector2(math.min(a.x, b.x, c.x), math.min(a.y, b.y, c.y)),
		max = Vector2(math.max(a.x, b.x, c.x), math.max(a.y, b.y, c.y)) }
	return {
		triangle = triangle, at = centre - size * 0.5, name = name, rects = { name, round },
		min = Vector2(math.min(name.min.x, round.min.x), math.min(name.min.y, round.min.y)),
		max = Vector2(math.max(name.max.x, round.max.x), math.max(name.max.y, round.max.y)),
	}
end

-- The arrow with its name the fewest steps behind where it is clear of the
-- rings and the radar and on screen; as it is where no step is.
local function nameClear(arrow, tip, d, size, rings, radar, screen)
	for step = 0, nameSteps do
		local moved = step == 0 and arrow or arrowBox(tip, d, size, step * nameStep)
		if labelplace.Clear(moved.name.min, moved.name.max, screen, { rings, radar }) then return moved end
	end
	return arrow
end

-- The combat target's arrow and its name where they go this frame (as
-- arrowBox, with the text), or nil while the target is on screen or there
-- is none; its name clear of the rings' squares (`rings`), the rings'
-- labels then keeping clear of its `rects`.
local function combatArrow(player, rings)
	local target = player:GetCombatTarget()
	if not target then return nil end
	local onScreen, _, direction = Engine.GetBodyProjectedScreenPosition(target)
	if onScreen then return nil end
	local width, height = gui.screen_width, gui.screen_height
	local d = Vector2(direction.x, direction.y)
	d = d:length() > 1e-6 and d:normalized() or Vector2(0, -1)
	local text = bodyName(target) .. "  " .. distanceText(target:DistanceTo(player))
	local size = ui.CalcTextSize(text)
	-- On an ellipse just inside the edges, clear of the corners.
	local tip = Vector2(width * 0.5 + d.x * (width * 0.5 - arrowMargin),
		height * 0.5 + d.y * (height * 0.5 - arrowMargin))
	local radar = { radarRect() }
	local arrow = arrowBox(tip, d, size, 0)
	if hudspace.AnyOverlaps(radar, arrow.min, arrow.max) then
		local r, reach = radar[1], size.x * 0.5 + arrowLength + 16
		local x = d.x < 0 and r.min.x - reach or r.max.x + reach
		tip = Vector2(math.max(arrowMargin, math.min(width - arrowMargin, x)), tip.y)
		arrow = arrowBox(tip, d, size, 0)
		if hudspace.AnyOverlaps(radar, arrow.min, arrow.max) then
			tip = Vector2(tip.x, tip.y - (arrow.max.y - r.min.y) - 4)
			arrow = arrowBox(tip, d, size, 0)
		end
	end
	arrow = nameClear(arrow, tip, d, size, rings, radar, Vector2(width, height))
	arrow.text = text
	return arrow
end

local function drawCombatArrow(arrow)
	local t = arrow.triangle
	ui.AddTriangleFilled(t[1], t[2], t[3], colours.combat)
	ui.AddRectFilled(arrow.name.min, arrow.name.max, colours.labelBack, 2, 0)
	ui.AddText(arrow.at, colours.combat, arrow.text)
end

-- The contacts seen from above: right is the ship's right, up the ship's
-- forward; a stalk shows height above or below the ship's plane.
local function drawRadar(player)
	local at = radarRect().min
	if ui.IsMouseHoveringRect(at, at + radarSize, false) then
		local wheel = ui.GetMouseWheel()
		if wheel > 0 then radar.zoom = math.max(radar.minZoom, radar.zoom / 2) end
		if wheel < 0 then radar.zoom = math.min(radar.maxZoom, radar.zoom * 2) end
	end
	ui.SetCursorScreenPos(at)
	radar.size = radarSize
	radar:Draw()
	local centre, radius, zoom = radar.center, radar.radius, radar.zoom
	local nav = player:GetNavTarget()
	local combat = player:GetCombatTarget()
	for _, contact in pairs(ui.GetTargetsNearby(zoom)) do
		if contact.distance <= zoom then
			local p = contact.rel_position
			local x = centre.x + p.x / zoom * radius.x
			local y = centre.y + p.z / zoom * radius.y
			local top = Vector2(x, y - p.y / zoom * radius.y)
			local colour = colours.contact
			if contact.body == nav then colour = colours.nav end
			if contact.body == combat then colour = colours.combat end
			ui.AddLine(Vector2(x, y), top, colour, 1)
			ui.AddCircleFilled(top, 3, colour, 8)
		end
	end
	ui.AddText(Vector2(at.x, at.y + radarSize.y - 14), colours.label, distanceText(zoom))
end

local previous = handlers.WorldView
handlers.WorldView = function(dt)
	if previous then previous(dt) end
	local player = Game.player
	if not player or not ui.ShouldDrawUI() then return end
	ui.SetNextWindowPos(Vector2(0, 0), "Always")
	ui.SetNextWindowSize(Vector2(gui.screen_width, gui.screen_height), "Always")
	if ui.Begin("hudMarkers", overlayFlags) then
		local rings, labels = drawRings(player, ui.ShouldShowLabels())
		local arrow = combatArrow(player, rings)
		drawLabels(labels, rings, arrow and arrow.rects or {})
		if arrow then drawCombatArrow(arrow) end
		drawRadar(player)
	end
	ui.End()
end
