-- The system map's interface: the "SystemView" handler. It gives the map its
-- colours and visibility once, labels the bodies the map projects, and offers
-- the display mode, the shown system, the map's time and the planner's burn.
local Engine = require 'Engine'
local Format = require 'Format'
local Game = require 'Game'
local Lang = require 'Lang'
local ui = require 'CvGui'

local gui = Engine.cvgui
local handlers = gui.handlers
local l = Lang.GetResource("core")

local colours = {
	GRID = Color(40, 40, 60),
	GRID_LEG = Color(100, 100, 140),
	SYSTEMBODY = Color(200, 200, 220),
	SYSTEMBODY_ORBIT = Color(0, 160, 60),
	PLAYER_ORBIT = Color(230, 120, 30),
	PLANNER_ORBIT = Color(0, 120, 255),
	SELECTED_SHIP_ORBIT = Color(255, 60, 60),
	SHIP_ORBIT = Color(120, 0, 0),
}
local labelFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground",
	"NoInputs", "NoBringToFrontOnFocus" }
local panelFlags = { "NoResize", "NoMove", "NoSavedSettings", "NoCollapse" }
local configured = nil

local function configure(view)
	for name, colour in pairs(colours) do
		view:SetColor(name, colour)
	end
	view:SetVisibility("GRID_ON")
	view:SetVisibility("SHIPS_ORBITS")
	view:SetVisibility("LAG_OFF")
	configured = view
end

local function objectName(object)
	local ref = object.ref
	if ref == nil then return "?" end
	if object.base == 3 then return "You" end
	if object.base == 4 then return "Planned burn" end
	return ref.name or ref.label or "?"
end

local function drawLabels(view)
	local width, height = gui.screen_width, gui.screen_height
	ui.SetNextWindowPos(Vector2(0, 0), "Always")
	ui.SetNextWindowSize(Vector2(width, height), "Always")
	if ui.Begin("systemmap-labels", labelFlags) then
		for _, group in ipairs(view:GetProjectedGrouped(Vector2(20, 20))) do
			if group.mainObject.type == 1 then
				local at = group.screenCoordinates
				ui.SetCursorPos(Vector2(at.x + 6, at.y - 8))
				local text = objectName(group.mainObject)
				if group.objects then text = text .. " +" .. (#group.objects - 1) end
				ui.Text(text)
			end
		end
	end
	ui.End()
end

local function plannerRow(view, key, label, step)
	ui.Text(label .. ": " .. string.format("%.1f", view:TransferPlannerGet(key) or 0))
	ui.SameLine()
	if ui.Button("-##" .. key) then view:TransferPlannerAdd(key, -step) end
	ui.SameLine()
	if ui.Button("+##" .. key) then view:TransferPlannerAdd(key, step) end
	ui.SameLine()
	if ui.Button("0##" .. key) then view:TransferPlannerReset(key) end
end

local function drawPanel(view)
	ui.SetNextWindowPos(Vector2(10, 10), "Always")
	ui.SetNextWindowSize(Vector2(300, 330), "Always")
	if ui.Begin("System map", panelFlags) then
		local system = view:GetSystem()
		ui.Text(system and system.name or "-")
		if ui.Button(view:GetDisplayMode() == "Orrery" and "Show atlas" or "Show orrery") then
			view:SetDisplayMode(view:GetDisplayMode() == "Orrery" and "Atlas" or "Orrery")
		end
		ui.SameLine()
		local current = view:GetSystemSelectionMode() == "CURRENT_SYSTEM"
		if ui.Button(current and "Selected system" or "Current system") then
			view:SetSystemSelectionMode(current and "SELECTED_SYSTEM" or "CURRENT_SYSTEM")
		end
		if ui.Button("Reset view") then view:ResetViewpoint() end
		ui.Separator()
		ui.Text(l.MAP_TIME .. ": " .. Format.Date(view:GetOrbitPlannerTime() or Game.time))
		if ui.Button("<<") then view:AccelerateTime(-100000) end
		ui.SameLine()
		if ui.Button("Now") then view:AccelerateTime(nil) end
		ui.SameLine()
		if ui.Button(">>") then view:AccelerateTime(100000) end
		ui.Separator()
		plannerRow(view, "prograde", "Prograde", 10)
		plannerRow(view, "normal", "Normal", 10)
		plannerRow(view, "radial", "Radial", 10)
		plannerRow(view, "starttime", "Start", 60)
		if ui.Button("Back") then Game.SetView("WorldView") end
	end
	ui.End()
end

handlers.SystemView = function()
	local view = Game.systemView
	if not view then return end
	if configured ~= view then configure(view) end
	drawLabels(view)
	drawPanel(view)
end
