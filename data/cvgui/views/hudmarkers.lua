-- The world view's markers and radar, under the HUD's other windows: a
-- ring on each body in view, bodies whose rings would overlap drawn as one
-- group under its most important body (`cvgui.markergroups`), named while
-- the HUD shows labels, each name where a player can pair it with its ring
-- (`cvgui.labelplace`); a click on a ring makes it the navigation target.
-- A ring that the HUD's text, the comms log or the radar would hide shows
-- beside them, one the screen's edge would cut shows whole inside it, and
-- no name or line goes under them.
-- The combat target, when off screen, gets an arrow at the screen's edge
-- that points the way to it (`cvgui.combatarrow`). At the bottom the radar
-- shows the bodies around the ship seen from above, the mouse wheel over it
-- zooming.
require 'cvgui.views.worldview' -- the small HUD comes first
require 'cvgui.views.hudmessages' -- the comms log too: the labels keep off it
local Engine = require 'Engine'
local Game = require 'Game'
local ui = require 'CvGui'
local hudspace = require 'cvgui.hudspace'
local labelplace = require 'cvgui.labelplace'
local markergroups = require 'cvgui.markergroups'
local markersizes = require 'cvgui.markersizes'
local combatarrow = require 'cvgui.combatarrow'
local bodyName = require 'cvgui.bodyname'
local RadarWidget = require 'CvGui.Modules.RadarWidget'

local gui = Engine.cvgui
local handlers = gui.handlers

local overlayFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground",
	"NoInputs", "NoBringToFrontOnFocus", "NoFocusOnAppearing" }

local markerRadius, widestReach, besideWindow = markersizes.markerRadius, markersizes.widestReach,
	markersizes.besideWindow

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
local radarSize = markersizes.radarSize

local function distanceText(metres)
	if metres >= 1e9 then return string.format("%.2f AU", metres / 1.49598e11) end
	if metres >= 1e4 then return string.format("%.1f km", metres / 1000) end
	return string.format("%d m", math.floor(metres))
end

-- The radar's rectangle at the bottom of the screen.
local function radarRect()
	return markersizes.RadarRect(Vector2(gui.screen_width, gui.screen_height))
end

-- A text with its size, as the label placer takes it.
local function sized(text)
	local size = ui.CalcTextSize(text)
	return { text = text, w = size.x, h = size.y }
end

-- What a group's ring shows: where, in which colour and thickness, how far
-- it reaches, and its label's texts (nil while labels are hidden): the main
-- body's name, with the count of the others, and the count of its bodies
-- alone (`short`), shown where no name finds room.
local function mark(group, player, nav, combat, showLabels)
	local hasNav, hasCombat = false, false
	for _, body in ipairs(group.bodies) do
		hasNav = hasNav or body == nav
		hasCombat = hasCombat or body == combat
	end
	local thickness = group.multiple and 2.5 or 1.5
	local m = {
		group = group, pos = Vector2(group.x, group.y), nav = hasNav, thickness = thickness,
		reach = markerRadius + thickness * 0.5 + 0.5,
		colour = hasCombat and colours.combat or hasNav and colours.nav or colours.body,
	}
	if showLabels then
		local main = group.mainBody
		local name = bodyName(main)
		if group.multiple then name = name .. string.format(" +%d", #group.bodies - 1) end
		m.texts = { sized(name .. "  " .. distanceText(main:DistanceTo(player))), sized(name) }
		m.short = sized(tostring(#group.bodies))
	end
	return m
end

-- What the markers keep from one frame to the next, by a ring's main body:
-- where its label went (`hint`), or the main body of the ring it joined
-- (`into`) for want of room.
local kept = {}

-- The combat target's arrow while the target is off screen, as the arrow
-- module places it in the layout, or nil.
local function combatArrow(player, layout)
	local target = player:GetCombatTarget()
	if not target then return nil end
	local onScreen, _, direction = Engine.GetBodyProjectedScreenPosition(target)
	if onScreen then return nil end
	local text = sized(bodyName(target) .. "  " .. distanceText(target:DistanceTo(player)))
	return combatarrow.Place(Vector2(direction.x, direction.y), text, Vector2(gui.screen_width, gui.screen_height),
		radarRect(), layout)
end

local function drawCombatArrow(arrow)
	local t, name = arrow.triangle, arrow.name
	ui.AddTriangleFilled(t[1], t[2], t[3], colours.combat)
	ui.AddRectFilled(name.min, name.max, colours.labelBack, 2, 0)
	ui.AddText(name.at, colours.combat, name.text)
end

-- A crowd's names need at most this many layouts: each joins the groups
-- whose labels found no room to their neighbours near enough and lays them
-- out again, with fewer rings each time, until all are named or none can
-- join. The joins are kept for the next frame, which then usually needs
-- one.
local layouts = 8

-- Where each body's ring shows this frame ({ x =, y = }), by body: where
-- it projects, or beside the HUD window or radar that would hide it there.
local function spots(screen, covers)
	local at = {}
	return function(body)
		local pos = at[body]
		if not pos then
			local _, projected = Engine.GetBodyProjectedScreenPosition(body)
			local shown = hudspace.Uncovered(projected, widestReach, covers, screen, besideWindow) or projected
			pos = { x = shown.x, y = shown.y }
			at[body] = pos
		end
		return pos
	end
end

-- The rings, their labels and the combat arrow laid out: gives the marks
-- (with their rings' placed labels) and the arrow (nil without one).
local function layOut(player, showLabels)
	local nav, combat = player:GetNavTarget(), player:GetCombatTarget()
	local screen = Vector2(gui.screen_width, gui.screen_height)
	local covers = { radarRect() }
	for _, r in ipairs(hudspace.rects) do table.insert(covers, r) end
	for _, r in ipairs(hudspace.menus) do table.insert(covers, r) end
	local spot = spots(screen, covers)
	local keep = {}
	local groups = markergroups.Split(
		ui.GetProjectedBodiesGrouped(markergroups.collapse, markergroups.markedRange), spot, nav)
	if showLabels then groups = markergroups.Rejoined(groups, kept, keep, nav) end
	for pass = 1, layouts do
		groups = markergroups.Settled(groups, widestReach, nav, spot)
		local layout = labelplace.New(screen, { covers })
		local marks, labels, order = {}, {}, {}
		for i, group in ipairs(groups) do
			local m = mark(group, player, nav, combat, showLabels)
			marks[i] = m
			local ring = layout:AddRing(m.pos, m.reach)
			if m.texts then
				local hint = kept[group.mainBody] and kept[group.mainBody].hint
				-- The navigation target's label is placed first.
				table.insert(labels, m.nav and 1 or #labels + 1, { ring = ring, texts = m.texts, short = m.short, hint = hint,
					alone = not markergroups.CanJoin(group, groups) })
				table.insert(order, m.nav and 1 or #order + 1, i)
			end
		end
		local arrow = combatArrow(player, layout)
		-- A group shown by its count alone joins a named neighbour as one
		-- without a label does.
		local placed, byMark, named, all = layout:Place(labels), {}, {}, true
		for k, i in ipairs(order) do
			byMark[i] = placed[k]
			if placed[k] and not placed[k].how.short then named[i] = placed[k] end
			all = all and named[i] ~= nil
		end
		local joined = not all and pass < layouts and markergroups.Merged(marks, named, keep, nav)
		if not joined or #joined == #marks then
			for i, m in ipairs(marks) do
				m.label = byMark[i]
				keep[m.group.mainBody] = { hint = m.label and m.label.how }
			end
			kept = keep
			return marks, arrow
		end
		groups = joined
	end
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

-- The rings, their labels' joining lines, then the labels over them, so
-- that no line crosses a name; a click on a ring makes its main body the
-- navigation target (or none, when it is already).
local function drawMarks(player, marks)
	local nav = player:GetNavTarget()
	local clicked = ui.IsMouseClicked(0) and not ui.IsAnyItemActive()
	local mouse = ui.GetMousePos()
	for _, m in ipairs(marks) do
		ui.AddCircle(m.pos, markerRadius, m.colour, 16, m.thickness)
		if clicked and (mouse - m.pos):length() <= markerRadius + 2 then
			local main = m.group.mainBody
			player:SetNavTarget(main ~= nav and main or nil)
		end
	end
	for _, m in ipairs(marks) do
		local line = m.label and m.label.line
		if line then ui.AddLine(line.from, line.to, colours.label, 1) end
	end
	for _, m in ipairs(marks) do
		if m.label then
			ui.AddRectFilled(m.label.min, m.label.max, colours.labelBack, 2, 0)
			ui.AddText(m.label.at, colours.label, m.label.text)
		end
	end
end

local previous = handlers.WorldView
handlers.WorldView = function(dt)
	if previous then previous(dt) end
	local player = Game.player
	if not player or not ui.ShouldDrawUI() then return end
	ui.SetNextWindowPos(Vector2(0, 0), "Always")
	ui.SetNextWindowSize(Vector2(gui.screen_width, gui.screen_height), "Always")
	if ui.Begin("hudMarkers", overlayFlags) then
		-- Under the HUD's other windows, whose text reads over any ring.
		ui.BringWindowToDisplayBack()
		local marks, arrow = layOut(player, ui.ShouldShowLabels())
		drawMarks(player, marks)
		if arrow then drawCombatArrow(arrow) end
		drawRadar(player)
	end
	ui.End()
end
