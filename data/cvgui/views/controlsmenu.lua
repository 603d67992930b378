-- A "Controls" button in the main menu's bottom-left corner, opening the
-- controls panel over the menu.
require 'cvgui.views.mainmenu' -- the menu comes first
local controls = require 'cvgui.views.controls'
local Engine = require 'Engine'
local ui = require 'CvGui'

local gui = Engine.cvgui

local buttonFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground",
	"AlwaysAutoResize" }

local previous = gui.handlers.mainMenu
gui.handlers.mainMenu = function(...)
	if previous then previous(...) end
	ui.SetNextWindowPos(Vector2(12, gui.screen_height - 12), "Always", Vector2(0, 1))
	if ui.Begin("mainMenuControls", buttonFlags) then
		if ui.Button("Controls") then controls.Toggle() end
	end
	ui.End()
	controls.Draw()
end
