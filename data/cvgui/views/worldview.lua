-- The world view's small HUD: speed, hull, time acceleration and the camera,
-- top left, and the names of the navigation and combat targets. The views'
-- other screens (station, info, death, object viewer) are plain panels
-- with a way back.
local Engine = require 'Engine'
local Game = require 'Game'
local ui = require 'CvGui'

local gui = Engine.cvgui
local handlers = gui.handlers

local hudFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground",
	"NoInputs", "NoBringToFrontOnFocus", "AlwaysAutoResize" }
local panelFlags = { "NoResize", "NoMove", "NoSavedSettings", "NoCollapse", "AlwaysAutoResize" }

local function speedText(player)
	local ok, v = pcall(function() return player:GetVelocity():length() end)
	if not ok then return "-" end
	if v >= 1000 then
		return string.format("%.2f km/s", v / 1000)
	end
	return string.format("%.1f m/s", v)
end

local function label(body)
	if type(body) ~= "userdata" then return "-" end
	local ok, text = pcall(function() return body:GetLabel() end)
	return ok and text or "-"
end

handlers.WorldView = function()
	local player = Game.player
	if not player then return end
	ui.SetNextWindowPos(Vector2(10, 10), "Always")
	if ui.Begin("worldViewHud", hudFlags) then
		ui.Text("Speed: " .. speedText(player))
		local ok, hull = pcall(function() return player:GetHullPercent() end)
		if ok then ui.Text(string.format("Hull: %d%%", math.floor(hull))) end
		ui.Text("Time: " .. tostring(Game.GetTimeAcceleration()))
		ui.Text("Camera: " .. tostring(Game.GetWorldCamType()))
		local _, nav = pcall(function() return player:GetNavTarget() end)
		local _, combat = pcall(function() return player:GetCombatTarget() end)
		ui.Text("Navigation: " .. label(nav))
		ui.Text("Combat: " .. label(combat))
	end
	ui.End()
end

-- A centred panel with a title line and the button back to the world view.
local function panel(name, title, body)
	local width, height = gui.screen_width, gui.screen_height
	ui.SetNextWindowPos(Vector2(width * 0.5, height * 0.5), "Always", Vector2(0.5, 0.5))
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
	panel("Station", "Station services", function()
		local player = Game.player
		local _, station = pcall(function() return player:GetDockedWith() end)
		ui.Text("Docked at: " .. label(station))
	end)
end

handlers.InfoView = function()
	panel("Information", "Ship information", function()
		local player = Game.player
		if player then
			ui.Text("Ship: " .. label(player))
		end
	end)
end

handlers.DeathView = function()
	local width, height = gui.screen_width, gui.screen_height
	ui.SetNextWindowPos(Vector2(width * 0.5, height * 0.25), "Always", Vector2(0.5, 0.5))
	if ui.Begin("deathView", hudFlags) then
		ui.Text("Your ship has been destroyed.")
	end
	ui.End()
end

handlers.ObjectViewerView = function() end

handlers["ObjectViewerView.Controls"] = function()
	ui.Text("= and - change the distance; the right mouse button turns.")
end
