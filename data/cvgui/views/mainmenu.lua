-- The main menu: the game's title, the engine's version and one entry for
-- each thing the player can do from here. An entry joins the list once the
-- engine can do what it offers.
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local SaveGameList = require 'SaveGameList'
local SystemPath = require 'SystemPath'
local ui = require 'CvGui'

local gui = Engine.cvgui

local fontName = "corvillium"
-- Sizes in pixels for a window 720 pixels high; they follow the window's height.
local titleFontSize = 72
local entryFontSize = 24
local versionFontSize = 16
local entryWidth = 300

local overlayFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoBackground",
	"NoInputs", "NoBringToFrontOnFocus" }
local panelFlags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings" }

-- Where a new game starts: docked at Tharsis Spaceport on Mars.
local startPath = SystemPath.New(0, 0, 0, 0, 18)
local startShip = "courier"

local showLoad = false
local startError = nil

-- A save loaded in place of a game that could not be kept was refused:
-- the list shows why.
Event.Register("onEnterMainMenu", function()
	if SaveGameList.HasRefusal() then showLoad = true end
end)

local entries = {
	{ label = "New game", run = function()
		local ok, err = pcall(Game.StartGame, startPath, util.standardGameStartTime(), startShip)
		startError = (not ok) and tostring(err) or nil
	end },
	{ label = "Load", run = function()
		showLoad = not showLoad
		if showLoad then SaveGameList.Refresh() end
	end },
	{ label = "Quit", run = function() Engine.Quit() end },
}

-- Draws with the font at that size. A size not baked yet gives no font this
-- frame, and the draw falls back to the current one.
local function withFont(size, draw)
	local pushed = gui:PushFont(fontName, size)
	draw()
	if pushed then
		ui.PopFont()
	end
end

local function scaled(pixels, scale)
	return math.max(math.floor(pixels * scale + 0.5), 1)
end

-- The title near the top and the version in the bottom-right corner, over
-- the whole window.
local function drawOverlay(width, height, scale)
	ui.SetNextWindowPos(Vector2(0, 0), "Always")
	ui.SetNextWindowSize(Vector2(width, height), "Always")
	if ui.Begin("mainMenuOverlay", overlayFlags) then
		withFont(scaled(titleFontSize, scale), function()
			local title = "CORVANE"
			local size = ui.CalcTextSize(title)
			ui.SetCursorPos(Vector2((width - size.x) * 0.5, height * 0.2))
			ui.Text(title)
		end)
		withFont(scaled(versionFontSize, scale), function()
			local version = "Version " .. Engine.version
			local size = ui.CalcTextSize(version)
			local margin = scaled(12, scale)
			ui.SetCursorPos(Vector2(width - size.x - margin, height - size.y - margin))
			ui.Text(version)
		end)
	end
	ui.End()
end

-- The entries, one button each, in a panel in the middle of the window.
local function drawEntries(width, height, scale)
	withFont(scaled(entryFontSize, scale), function()
		local padding = ui.GetWindowPadding()
		local spacing = ui.GetItemSpacing()
		local buttonSize = Vector2(scaled(entryWidth, scale), ui.GetFrameHeight() * 1.5)
		local panelSize = Vector2(buttonSize.x + padding.x * 2,
			buttonSize.y * #entries + spacing.y * (#entries - 1) + padding.y * 2)
		ui.SetNextWindowPos(Vector2(width * 0.5, height * 0.6), "Always", Vector2(0.5, 0.5))
		ui.SetNextWindowSize(panelSize, "Always")
		if ui.Begin("mainMenu", panelFlags) then
			for _, entry in ipairs(entries) do
				if ui.Button(entry.label, buttonSize) then
					entry.run()
				end
			end
		end
		ui.End()
	end)
end

-- The saves to load, beside the entries; and why a new game did not start.
local function drawLoad(width, height, scale)
	if startError then
		ui.SetNextWindowPos(Vector2(width * 0.5, height * 0.9), "Always", Vector2(0.5, 0.5))
		if ui.Begin("mainMenuError", panelFlags) then ui.Text(startError) end
		ui.End()
	end
	if not showLoad then return end
	-- Right of the entries, at their height: clear of the title above them.
	local margin = scaled(12, scale)
	local left = width * 0.5 + scaled(entryWidth, scale) * 0.5 + margin * 2
	ui.SetNextWindowPos(Vector2(left, height * 0.6), "Always", Vector2(0, 0.5))
	local panelWidth = math.max(width - left - margin, scaled(entryWidth, scale) * 0.5)
	ui.SetNextWindowSize(Vector2(panelWidth, height * 0.35), "Always")
	if ui.Begin("Load game", { "NoResize", "NoMove", "NoCollapse", "NoSavedSettings" }) then
		if SaveGameList.Draw() then showLoad = false end
	end
	ui.End()
end

gui.handlers.mainMenu = function()
	local width, height = gui.screen_width, gui.screen_height
	local scale = math.max(height / 720, 0.5)
	drawOverlay(width, height, scale)
	drawEntries(width, height, scale)
	drawLoad(width, height, scale)
end
