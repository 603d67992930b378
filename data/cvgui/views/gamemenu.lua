-- The in-game menu behind Escape: save under a name, load a save, change the
-- controls, end the game. The game runs on behind it; the "game" handler
-- draws it, and its controls panel, beside the world view's buttons.
local Event = require 'Event'
local Game = require 'Game'
local SaveGameList = require 'SaveGameList'
local controls = require 'cvgui.views.controls'
local Engine = require 'Engine'
local ui = require 'CvGui'
local hudspace = require 'cvgui.hudspace'

local gui = Engine.cvgui

local escapeKey = 27
local panelFlags = { "NoResize", "NoMove", "NoCollapse", "NoSavedSettings" }
local buttonWidth = 200
-- Between a menu and the HUD's buttons it leaves clear.
local controlsRoom = 8

local open = false
local showLoad = false
local saveName = "quicksave"
local message = nil

-- A game starts with the menu closed; but the game in progress, given back
-- after the save loaded in its place was refused, has it open on the list
-- of saves, which shows why.
Event.Register("onGameStart", function()
	open = SaveGameList.HasRefusal()
	showLoad = open
end)

local function toggle()
	open = not open
	showLoad = false
	-- Where the player saves, why saving can't work (nil when it can).
	message = Game.SaveFolderProblem()
	if controls.IsOpen() then controls.Toggle() end
end

-- Escape closes the controls panel back to the menu, or the menu; the press
-- that cancelled a key's capture does neither.
local function escape()
	if controls.TakeCancel() then return end
	if open and controls.IsOpen() then
		controls.Toggle()
	else
		toggle()
	end
end

-- Where a panel at min of that size goes: clear of the world view's time
-- and docking buttons, which a menu leaves to be clicked.
local function clearOfControls(min, size)
	local buttons = Game.CurrentView() == "WorldView" and hudspace.controls or {}
	return hudspace.PanelClear(min, size, buttons, Vector2(gui.screen_width, gui.screen_height), controlsRoom)
end

local function drawMenu(at, size)
	ui.SetNextWindowPos(at, "Always")
	ui.SetNextWindowSize(size, "Always")
	if ui.Begin("Game menu", panelFlags) then
		-- The field takes no more than a save's name holds.
		saveName = ui.InputText("##savename", saveName, "save name", {}, Game.MaxSaveNameBytes())
		ui.SameLine()
		if ui.Button("Save", Vector2(buttonWidth * 0.5, 0)) then
			local ok, result = pcall(Game.SaveGame, saveName)
			-- The player knows a save by its name, not by where the file lies.
			message = ok and ('Saved "' .. saveName .. '"') or tostring(result)
			SaveGameList.Forget()
		end
		if ui.Button("Load", Vector2(buttonWidth, 0)) then
			showLoad = not showLoad
			if showLoad then SaveGameList.Refresh() end
		end
		if ui.Button("Controls", Vector2(buttonWidth, 0)) then controls.Toggle() end
		if ui.Button("End game", Vector2(buttonWidth, 0)) then
			open = false
			Game.EndGame()
		end
		if ui.Button("Resume", Vector2(buttonWidth, 0)) then
			open = false
		end
		if message then ui.TextWrapped(message) end
		if showLoad then
			ui.Separator()
			SaveGameList.Draw()
		end
	end
	ui.End()
end

local previous = gui.handlers.game
gui.handlers.game = function(dt)
	if previous then previous(dt) end
	if ui.IsKeyReleased(escapeKey) then escape() end
	if not open then
		hudspace.SetMenus({})
		return
	end
	local width, height = gui.screen_width, gui.screen_height
	local at, size
	if controls.IsOpen() then
		-- In the menu's place, larger: its Close leads back to the menu.
		at, size = clearOfControls(Vector2(width * 0.15, height * 0.1), Vector2(width * 0.7, height * 0.8))
		controls.Draw(at, size)
	else
		at, size = clearOfControls(Vector2(width * 0.25, height * 0.25), Vector2(width * 0.5, height * 0.5))
		drawMenu(at, size)
	end
	hudspace.SetMenus({ { min = at, max = at + size } })
end
