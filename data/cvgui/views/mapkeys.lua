-- The map keys of a running game: F2 opens the sector map, F3 the system
-- map; the same key on its own map goes back to the world view. Both are
-- named bindings (page "General", group "MapViews"), so the player may
-- rebind them, in the controls panel before a first game too; their frame
-- is on the input stack while a game runs.
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'

-- The views a map key leaves: not the death screen nor the object viewer.
local leavable = { WorldView = true, SectorView = true, SystemView = true, StationView = true, InfoView = true }

local frame = nil

-- The system map shows the system picked on the sector map when opened from
-- there, and the system the player is in when opened from anywhere else.
local function chooseSystem(from)
	local map = Game.systemView
	if map then map:SetSystemSelectionMode(from == "SectorView" and "SELECTED_SYSTEM" or "CURRENT_SYSTEM") end
end

local function toggle(view)
	return function()
		local current = Game.CurrentView()
		if current == view then
			Game.SetView("WorldView")
		elseif leavable[current] then
			if view == "SystemView" then chooseSystem(current) end
			Game.SetView(view)
		end
	end
end

local function binding(id, key, view)
	local action = Input.RegisterActionBinding(id, "General.MapViews", { activator = { key = key } })
	action:OnPressed(toggle(view))
	frame:AddAction(action)
end

local function makeBindings()
	if frame then return end
	frame = Input.CreateInputFrame("MapKeys")
	binding("BindToggleSectorMap", Input.keys.f2, "SectorView")
	binding("BindToggleSystemMap", Input.keys.f3, "SystemView")
end

-- A program with an interface has its input manager already; one without
-- has neither until a game starts.
if Engine.cvgui then makeBindings() end

Event.Register("onGameStart", function()
	makeBindings()
	frame:AddToStack()
end)

Event.Register("onGameEnd", function()
	if frame then frame:RemoveFromStack() end
end)
