-- A "Controls" button in the main menu's bottom-left corner, opening the
-- controls panel beside the menu.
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
	-- Left of the menu's entries and above the Controls button: the entries
	-- stay in view and can be clicked.
	local width, height = gui.screen_width, gui.screen_height
	controls.Draw(Vector2(10, 10), Vector2(math.max(280, width * 0.5 - 180), height - 70))
end
