-- The interface's entry package. The engine calls the handlers below by name
-- each frame; the screens themselves come from the packages in cvgui/modules
-- and cvgui/views (the main menu: cvgui/views/mainmenu.lua), which replace
-- these. The handlers table is reached through the UI instance that the
-- Engine module hands out.
local ui = require 'CvGui'
local Engine = require 'Engine'

local gui = Engine.cvgui
local handlers = gui.handlers

local loadingFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground" }

-- The loading screen: a bar with the part of the start-up done.
handlers.init = function(progress)
	local width, height = gui.screen_width, gui.screen_height
	ui.SetNextWindowPos(Vector2(width * 0.25, height * 0.5 - 20), "Always")
	ui.SetNextWindowSize(Vector2(width * 0.5, 40), "Always")
	if ui.Begin("loading", loadingFlags) then
		ui.ProgressBar(progress, Vector2(-1, 0), string.format("%d%%", math.floor(progress * 100)))
	end
	ui.End()
end

-- The game's interface and the debug tabs draw nothing until their packages
-- set them.
local function nothing() end
handlers.game = handlers.game or nothing
handlers["debug-tabs"] = handlers["debug-tabs"] or nothing

return ui
