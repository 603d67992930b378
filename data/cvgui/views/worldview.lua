-- The world view's small HUD: speed, hull and shields, the guns at the front
-- (what B brought there) and their heat, time acceleration and the camera,
-- top left, and the names of the navigation and combat targets; under it
-- the buttons that request a time acceleration (a loaded game starts paused
-- and only a request resumes it), both on a backing that keeps them legible
-- over any scene; with a station as the navigation target,
-- docking clearance and the docking autopilot. The views' other screens
-- (station, info, death, object viewer) are plain panels with a way back.
-- F1 goes between the world view and the station screen while docked, which
-- opens by itself on docking; Ctrl+F1 (the ship view's camera-cycle binding)
-- steps through the cameras.
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'
local Lang = require 'Lang'
local ui = require 'CvGui'
local hudspace = require 'cvgui.hudspace'
local bodyName = require 'cvgui.bodyname'
local percent = require 'cvgui.percent'

local l = Lang.GetResource("core")

local gui = Engine.cvgui
local handlers = gui.handlers

local hudFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoInputs",
	"NoBringToFrontOnFocus", "AlwaysAutoResize" }
local timeFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBringToFrontOnFocus",
	"AlwaysAutoResize" }
local panelFlags = { "NoResize", "NoMove", "NoSavedSettings", "NoCollapse", "AlwaysAutoResize" }

local stationKey = 0x4000003A -- F1
local timeSteps = { "paused", "1x", "10x", "100x", "1000x", "10000x" }
local timeLabels = { paused = "||" }

-- The last answer of a docking or launch request, shown until the next one.
local message = nil

local function speedText(player)
	local v = player:GetVelocity():length()
	if v >= 1000 then
		return string.format("%.2f km/s", v / 1000)
	end
	return string.format("%.1f m/s", v)
end

local function label(body)
	if type(body) ~= "userdata" then return "-" end
	return bodyName(body)
end

-- A ship without a shield generator has no figure.
local function shieldText(player)
	local shields = player:GetShieldsPercent()
	return shields and string.format("Shields: %d%%", percent(shields)) or "Shields: none"
end

-- The guns that fire ahead (weapon group 0) by name, each kind once, and
-- their heat as a share of what stops them; nothing for a ship without guns.
local function gunsText(player)
	local guns = player:GetComponent("GunManager")
	local names = guns and guns:GetGroupWeaponNames(0) or {}
	if #names == 0 then return nil end
	local kinds, listed = {}, {}
	for _, name in ipairs(names) do
		if name == "" then name = "unnamed gun" end
		if not listed[name] then
			listed[name] = true
			table.insert(kinds, name)
		end
	end
	return string.format("Guns: %s, heat %d%%", table.concat(kinds, " and "),
		percent(100 * player:GetGunTemperature(0)))
end

local function navStation(player)
	local nav = player:GetNavTarget()
	if nav and nav:isa("SpaceStation") then return nav end
	return nil
end

-- Docking with the station targeted for navigation: ask for a bay, or let
-- the autopilot fly in (it asks for its own clearance).
local function drawDocking(player)
	local station = navStation(player)
	if not station then return end
	local width = gui.screen_width
	ui.SetNextWindowPos(Vector2(width - 10, 10), "Always", Vector2(1, 0))
	if ui.Begin("Docking", panelFlags) then
		hudspace.AddCurrentWindow(ui, true)
		ui.Text(label(station))
		if ui.Button("Request docking clearance") then
			local granted = station:RequestDockingClearance(player)
			message = granted and "Clearance granted" or "Clearance denied"
		end
		if ui.Button("Autopilot: dock") then
			player:SetFlightControlState("CONTROL_AUTOPILOT")
			player:AIDockWith(station)
			message = "Autopilot docking"
		end
		if message then ui.Text(message) end
	end
	ui.End()
end

-- Why the game runs slower than the player asked, in the player's language;
-- nil while it runs as asked.
local function timeRefusal()
	local limit, body, cargo = Game.GetTimeAccelerationLimit()
	if not limit then return nil end
	-- A container is named by its cargo, as the player reads it.
	if cargo then body = bodyName.Cargo(body) end
	local reason = l:get("TIME_ACCEL_LIMIT_" .. limit) or limit
	reason = reason:gsub("%%body", function() return body or "" end)
	return l.TIME_ACCEL_REFUSED .. ": " .. reason
end

-- One button per rate; the one in force is shown pressed, and a request the
-- game holds back is explained under them. They sit below the HUD's text,
-- which grows a line while the landing gear is down.
local function drawTimeButtons(top)
	ui.SetNextWindowPos(Vector2(10, math.max(140, top)), "Always")
	if hudspace.BeginBacked(ui, "timeAcceleration", timeFlags) then
		local applied = Game.GetTimeAcceleration()
		for i, step in ipairs(timeSteps) do
			if i > 1 then ui.SameLine() end
			local current = step == applied
			if current then ui.PushStyleColor("Button", ui.GetStyleColor("ButtonActive")) end
			if ui.Button((timeLabels[step] or step) .. "##time") then
				Game.SetTimeAcceleration(step)
			end
			if current then ui.PopStyleColor(1) end
		end
		local refusal = timeRefusal()
		if refusal then ui.Text(refusal) end
		hudspace.AddCurrentWindow(ui, true)
	end
	ui.End()
end

handlers.WorldView = function()
	hudspace.Clear()
	local player = Game.player
	if not player then return end
	ui.SetNextWindowPos(Vector2(10, 10), "Always")
	local hudBottom = 0
	if hudspace.BeginBacked(ui, "worldViewHud", hudFlags) then
		ui.Text("Speed: " .. speedText(player))
		ui.Text(string.format("Hull: %d%%", percent(player:GetHullPercent())))
		ui.Text(shieldText(player))
		local guns = gunsText(player)
		if guns then ui.Text(guns) end
		-- A hyperjump waits for the landing gear to be up.
		if player:GetWheelState() > 0 then ui.Text("Landing gear: down") end
		ui.Text("Time: " .. tostring(Game.GetTimeAcceleration()))
		ui.Text("Camera: " .. tostring(Game.GetWorldCamType()))
		ui.Text("Navigation: " .. label(player:GetNavTarget()))
		ui.Text("Combat: " .. label(player:GetCombatTarget()))
		hudBottom = ui.GetWindowPos().y + ui.GetWindowSize().y
		hudspace.AddCurrentWindow(ui)
	end
	ui.End()
	drawTimeButtons(hudBottom)
	local docked = player:IsDocked()
	if docked and ui.IsKeyReleased(stationKey) then
		Game.SetView("StationView")
	elseif not docked then
		drawDocking(player)
	end
end

-- A panel with a title line and the button back to the world view, centred
-- unless a corner is given (position and pivot).
local function panel(name, title, body, pos, pivot)
	local width, height = gui.screen_width, gui.screen_height
	ui.SetNextWindowPos(pos or Vector2(width * 0.5, height * 0.5), "Always", pivot or Vector2(0.5, 0.5))
	if ui.Begin(name, panelFlags) then
		ui.Text(title)
		if body then body() end
		if ui.Button("Back") then
			Game.SwitchView()
		end
	end
	ui.End()
end

handlers.StationView = function()
	local player = Game.player
	if not player then return end
	if ui.IsKeyReleased(stationKey) then
		Game.SwitchView()
		return
	end
	panel("Station", "Station services", function()
		local station = player:GetDockedWith()
		ui.Text("Docked at: " .. label(station))
		if station and ui.Button("Launch") then
			if player:Undock() then
				message = nil
				Game.SwitchView()
			else
				message = "Launch refused: the bay is busy"
			end
		end
		if message then ui.Text(message) end
	end, Vector2(gui.screen_width - 20, 20), Vector2(1, 0)) -- top right, beside the station screen's own window
end

-- A docked player sees the station first: after docking and in a game that
-- starts docked.
local function showStation()
	local player = Game.player
	if player and player:IsDocked() then
		message = nil
		Game.SetView("StationView")
	end
end

-- The camera after each one, in the order the cycle binding steps.
local nextCamera = { internal = "external", external = "sidereal", sidereal = "flyby", flyby = "internal" }

local function cycleCamera()
	if Game.player and Game.CurrentView() == "WorldView" then
		Game.SetWorldCamType(nextCamera[Game.GetWorldCamType()] or "internal")
	end
end

-- The binding belongs to the ship view's input frame, which exists once a
-- game has made its views; one connection serves every later game.
local cycleConnected = false
Event.Register("onGameStart", function()
	if cycleConnected then return end
	local action = Input.GetActionBinding("BindCycleCameraMode")
	if action then
		action:OnPressed(cycleCamera)
		cycleConnected = true
	end
end)

Event.Register("onPlayerDocked", showStation)
Event.Register("onGameStart", showStation)

-- A ship that leaves its bay by other means than Launch (a script's order,
-- the autopilot) takes the player back to the world view too.
Event.Register("onPlayerUndocked", function()
	if Game.CurrentView() == "StationView" then
		message = nil
		Game.SetView("WorldView")
	end
end)

handlers.InfoView = function()
	panel("Information", "Ship information", function()
		local player = Game.player
		if player then
			ui.Text("Ship: " .. label(player))
		end
	end)
end

handlers.ObjectViewerView = function() end

handlers["ObjectViewerView.Controls"] = function()
	ui.Text("= and - change the distance; the right mouse button turns.")
end
