-- The map keys of a running game: F2 opens the sector map, F3 the system
-- map; the same key on its own map goes back to the world view. Both are
-- named bindings (page "General", group "MapViews"), so the player may
-- rebind them; their frame is on the input stack while a game runs.
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'

-- The views a map key leaves: not the death screen nor the object viewer.
local leavable = { WorldView = true, SectorView = true, SystemView = true, StationView = true, InfoView = true }

local frame = nil

local function toggle(view)
	return function()
		local current = Game.CurrentView()
		if current == view then
			Game.SetView("WorldView")
		elseif leavable[current] then
			Game.SetView(view)
		end
	end
end

local function binding(id, key, view)
	local action = Input.RegisterActionBinding(id, "General.MapViews", { activator = { key = key } })
	action:OnPressed(toggle(view))
	frame:AddAction(action)
end

-- Made at the first game, when the input manager surely exists.
Event.Register("onGameStart", function()
	if not frame then
		frame = Input.CreateInputFrame("MapKeys")
		binding("BindToggleSectorMap", Input.keys.f2, "SectorView")
		binding("BindToggleSystemMap", Input.keys.f3, "SystemView")
	end
	frame:AddToStack()
end)

Event.Register("onGameEnd", function()
	if frame then frame:RemoveFromStack() end
end)
