-- The sector map screen of the game's interface: drawn by the "game" handler
-- while the sector view is current (the view draws the map and its labels
-- itself). Find a system by name, select it, plan a route, set the
-- hyperspace target and start the jump.
local Engine = require 'Engine'
local Game = require 'Game'
local Lang = require 'Lang'
local ui = require 'CvGui'
require 'Hyperdrive'

local l = Lang.GetResource("core")

local gui = Engine.cvgui
local handlers = gui.handlers

local panelFlags = { "NoResize", "NoMove", "NoSavedSettings", "NoCollapse" }

local search = ""
local found = {}
local message = ""

local function systemName(path)
	if not path or not path:IsSystemPath() and not path:IsBodyPath() then
		return "-"
	end
	local ok, system = pcall(function() return path:GetStarSystem() end)
	return ok and system and system.name or tostring(path)
end

local function drawSearch(view)
	local text, changed = ui.InputText("##search", search, "Find a system", {})
	if changed then
		search = text
		found = #search >= 2 and view:GetMap():SearchNearbyStarSystemsByName(search) or {}
	end
	for i, path in ipairs(found) do
		if i > 12 then break end
		if ui.Selectable(systemName(path) .. "##found" .. i) then
			view:SwitchToPath(path)
		end
	end
end

-- A refused jump's message in the player's language; the drive's status
-- names only pick the line.
local function refusal(status)
	local reason = l:get("JUMP_REFUSED_" .. tostring(status)) or l.JUMP_REFUSED_OTHER
	return l.CANNOT_JUMP .. ": " .. reason
end

local function startJump(view)
	local player = Game.player
	local target = view:GetHyperspaceTargetSystemPath()
	if not player then return end
	local drive = player:GetInstalledHyperdrive()
	if not drive then
		message = refusal("NO_DRIVE")
		return
	end
	local range = drive:GetMaximumRange(player)
	local ok, distance = pcall(function() return view:GetCurrentSystemPath():DistanceTo(target) end)
	if not ok then
		distance = range + 1
	end
	local duration = drive:GetDuration(player, distance, range)
	if duration < 0 then
		message = refusal("OUT_OF_RANGE")
		return
	end
	local status = player:InitiateHyperjumpTo(target, 5, duration, {})
	message = status == "OK" and l.HYPERDRIVE_ENGAGED or refusal(status)
end

-- The route entry after the system the player is in (the first entry when
-- the player is on none of them); nil at the route's end.
local function nextOnRoute(view, route)
	local here = view:GetCurrentSystemPath()
	for i = #route, 1, -1 do
		if route[i]:IsSameSystem(here) then
			return route[i + 1]
		end
	end
	return route[1]
end

-- What the route search's answer means to the player.
local routeMessages = {
	NO_DRIVE = "No hyperdrive installed",
	NO_VALID_ROUTE = "No route within the drive's range",
}

local function drawRoute(view)
	if ui.Button("Plot route") then
		local result = view:AutoRoute()
		message = routeMessages[result] or ""
	end
	ui.SameLine()
	if ui.Button("Clear route") then
		view:ClearRoute()
	end
	local route = view:GetRoute()
	for i, path in ipairs(route) do
		ui.Text(i .. ". " .. systemName(path))
	end
	local nextJump = nextOnRoute(view, route)
	if nextJump and ui.Button("Target next jump") then
		view:SetHyperspaceTarget(nextJump)
	end
end

local shadingView = nil

local function drawScreen()
	local view = Game.sectorView
	if not view then return end
	-- Systems beyond the jump range keep their names, shaded.
	if shadingView ~= view then
		view:SetDrawOutRangeLabels(true)
		shadingView = view
	end
	local height = gui.screen_height
	ui.SetNextWindowPos(Vector2(10, 10), "Always")
	ui.SetNextWindowSize(Vector2(320, height - 20), "Always")
	if ui.Begin("Sector map", panelFlags) then
		drawSearch(view)
		ui.Separator()
		local selected = view:GetSelectedSystemPath()
		ui.Text("Current: " .. systemName(view:GetCurrentSystemPath()))
		ui.Text("Selected: " .. systemName(selected))
		ui.Text("Target: " .. systemName(view:GetHyperspaceTargetSystemPath()))
		if ui.Button("Set as hyperspace target") then
			view:SetHyperspaceTarget(selected)
		end
		ui.Separator()
		drawRoute(view)
		ui.Separator()
		-- One row, above what they say: a message that comes or goes moves
		-- no button.
		if ui.Button("Jump") then
			startJump(view)
		end
		ui.SameLine()
		if ui.Button("Back") then
			Game.SetView("WorldView")
		end
		if message ~= "" then
			ui.TextWrapped(message)
		end
	end
	ui.End()
end

local inner = handlers.game
handlers.game = function(...)
	if Game.CurrentView() == "SectorView" then
		drawScreen()
	elseif inner then
		inner(...)
	end
end
