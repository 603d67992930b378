-- The world view's markers and radar, over the small HUD: a ring on each
-- body in view, bodies whose rings would overlap drawn as one group under
-- its most important body, named while the HUD shows labels; a click on a
-- ring makes it the navigation target. Ships and cargo containers never
-- share a ring with a planet, star or station they are seen against: the
-- containers a mining shot knocks off a rock get a ring of their own. The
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

-- Labels in the order given (the most important first), each at its first
-- place that is on screen and clear of the HUD's windows, the radar and the
-- labels already placed; a label with no such place is left out (its ring
-- stays).
local function drawLabels(labels)
	local placed = {}
	local avoid = { hudspace.rects, { radarRect() }, placed }
	local screen = Vector2(gui.screen_width, gui.screen_height)
	for _, l in ipairs(labels) do
		local at, min, max = labelplace.Find(l.pos, ui.CalcTextSize(l.text), markerRadius, screen, avoid)
		if at then
			table.insert(placed, { min = min, max = max })
			ui.AddRectFilled(min, max, colours.labelBack, 2, 0)
			ui.AddText(at, colours.label, l.text)
		end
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

local function drawMarkers(player, showLabels)
	local nav = player:GetNavTarget()
	local combat = player:GetCombatTarget()
	local clicked = ui.IsMouseClicked(0) and not ui.IsAnyItemActive()
	local mouse = ui.GetMousePos()
	local labels = {}
	for _, group in ipairs(markerGroups()) do
		local main = group.mainBody
		local pos = group.screenCoordinates
		local hasNav, hasCombat = false, false
		for _, body in ipairs(group.bodies) do
			hasNav = hasNav or body == nav
			hasCombat = hasCombat or body == combat
		end
		local colour = hasCombat and colours.combat or hasNav and colours.nav or colours.body
		ui.AddCircle(pos, markerRadius, colour, 16, group.multiple and 2.5 or 1.5)
		if showLabels then
			local text = bodyName(main)
			if group.multiple then text = text .. string.format(" +%d", #group.bodies - 1) end
			text = text .. "  " .. distanceText(main:DistanceTo(player))
			-- The navigation target's label is placed first.
			table.insert(labels, hasNav and 1 or #labels + 1, { pos = pos, text = text })
		end
		if clicked and (mouse - pos):length() <= markerRadius + 2 then
			player:SetNavTarget(main ~= nav and main or nil)
		end
	end
	drawLabels(labels)
end

-- The combat target off screen: an arrow inside the screen's edge in the
-- direction of the target (straight behind: the top), with its name.
local function drawCombatArrow(player)
	local target = player:GetCombatTarget()
	if not target then return end
	local onScreen, _, direction = Engine.GetBodyProjectedScreenPosition(target)
	if onScreen then return end
	local width, height = gui.screen_width, gui.screen_height
	local d = Vector2(direction.x, direction.y)
	d = d:length() > 1e-6 and d:normalized() or Vector2(0, -1)
	-- On an ellipse just inside the edges, clear of the corners.
	local margin = 40
	local tip = Vector2(width * 0.5 + d.x * (width * 0.5 - margin), height * 0.5 + d.y * (height * 0.5 - margin))
	local side = Vector2(-d.y, d.x)
	ui.AddTriangleFilled(tip, tip - d * 18 + side * 9, tip - d * 18 - side * 9, colours.combat)
	local text = bodyName(target) .. "  " .. distanceText(target:DistanceTo(player))
	local size = ui.CalcTextSize(text)
	local at = tip - d * 30 - size * 0.5
	ui.AddRectFilled(at - Vector2(2, 1), at + size + Vector2(2, 1), colours.labelBack, 2, 0)
	ui.AddText(at, colours.combat, text)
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
		drawMarkers(player, ui.ShouldShowLabels())
		drawCombatArrow(player)
		drawRadar(player)
	end
	ui.End()
end
