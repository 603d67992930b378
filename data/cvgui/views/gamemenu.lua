-- The in-game menu behind Escape: save under a name, load a save, end the
-- game. The game runs on behind it; the "game" handler draws it.
local Game = require 'Game'
local SaveGameList = require 'SaveGameList'
local Engine = require 'Engine'
local ui = require 'CvGui'

local gui = Engine.cvgui

local escapeKey = 27
local panelFlags = { "NoResize", "NoMove", "NoCollapse", "NoSavedSettings" }
local buttonWidth = 200

local open = false
local showLoad = false
local saveName = "quicksave"
local message = nil

local function toggle()
	open = not open
	showLoad = false
	message = nil
end

local function drawMenu(width, height)
	ui.SetNextWindowPos(Vector2(width * 0.5, height * 0.5), "Always", Vector2(0.5, 0.5))
	ui.SetNextWindowSize(Vector2(width * 0.5, height * 0.5), "Always")
	if ui.Begin("Game menu", panelFlags) then
		saveName = ui.InputText("##savename", saveName, "save name", {})
		ui.SameLine()
		if ui.Button("Save", Vector2(buttonWidth * 0.5, 0)) then
			local ok, result = pcall(Game.SaveGame, saveName)
			message = ok and ("Saved to " .. result) or tostring(result)
			SaveGameList.Forget()
		end
		if ui.Button("Load", Vector2(buttonWidth, 0)) then
			showLoad = not showLoad
			if showLoad then SaveGameList.Refresh() end
		end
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
			if SaveGameList.Draw(buttonWidth) then open = false end
		end
	end
	ui.End()
end

local previous = gui.handlers.game
gui.handlers.game = function(dt)
	if previous then previous(dt) end
	if ui.IsKeyReleased(escapeKey) then toggle() end
	if open then drawMenu(gui.screen_width, gui.screen_height) end
end
