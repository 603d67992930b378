-- The list of saved games shown by the main menu's Load and the game's menu:
-- one button per save as wide as the list, its summary (date, system, ship)
-- under it once "onSaveGameStats" brought it, why the list is empty when the
-- save folder can't be used, and the error of a failed load.
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'
local textfit = require 'cvgui.textfit'

local SaveGameList = {}

local stats = {}
local saves = nil
local lastError = nil
-- Why no save can be listed (the save folder can't be used); nil when it can.
local folderProblem = nil

-- A save chosen while a game runs loads once that game has ended.
local pending = nil

Event.Register("onSaveGameStats", function(s)
	stats[s.filename] = s
end)

Event.Register("onEnterMainMenu", function()
	local name = pending
	pending = nil
	if name then
		local ok, err = pcall(Game.LoadGame, name)
		if not ok then lastError = tostring(err) end
	end
end)

-- Reads the folder again and asks for every summary.
function SaveGameList.Refresh()
	folderProblem = Game.SaveFolderProblem()
	saves = Game.ListSaves()
	table.sort(saves, function(a, b) return a.mtime.timestamp > b.mtime.timestamp end)
	stats = {}
	lastError = nil
	for _, save in ipairs(saves) do
		Game.SaveGameStats(save.name)
	end
end

local function describe(save)
	local s = stats[save.name]
	local date = string.format("%04d-%02d-%02d %02d:%02d", save.mtime.year, save.mtime.month, save.mtime.day,
		save.mtime.hour, save.mtime.minute)
	if not s then return date end
	if not s.compatible then return date .. "  (not compatible)" end
	return string.format("%s  %s, %s", date, s.system or "?", s.shipHull or s.ship or "?")
end

local function widthOf(text)
	return ui.CalcTextSize(text).x
end

-- The name as a line of that width shows it. Kept per name while the width,
-- the name's own width and the ellipsis's stay (a font that gains their
-- characters changes those), as the list is drawn every frame.
local fitted = {}
local function fitName(name, width)
	local whole = widthOf(name)
	if whole <= width then return name end
	local mark = widthOf(textfit.ellipsis)
	local known = fitted[name]
	if not (known and known.width == width and known.whole == whole and known.mark == mark) then
		known = { width = width, whole = whole, mark = mark, text = textfit.Shorten(name, width, widthOf) }
		fitted[name] = known
	end
	return known.text
end

-- A save's row: its button as wide as the list with the name as it fits (the
-- whole name, wrapped at the list's width or, beside a narrow list, at two
-- fifths of the screen's, while the pointer is on a shortened one), and the
-- summary wrapped under it. Answers whether the button was pressed.
local function drawRow(save)
	local width = ui.GetContentRegion().x
	local shown = fitName(save.name, width - ui.GetFrameHeight())
	-- The name keeps rows apart whose shortened names are alike; it starts
	-- where the summary under it starts.
	ui.PushID(save.name)
	ui.PushStyleVar("ButtonTextAlign", Vector2(0, 0.5))
	local pressed = ui.Button(shown .. "##load", Vector2(width, 0))
	ui.PopStyleVar(1)
	ui.PopID()
	if shown ~= save.name and ui.IsItemHovered() then
		ui.BeginTooltip()
		ui.PushTextWrapPos(math.max(width, Engine.cvgui.screen_width * 0.4))
		ui.Text(save.name)
		ui.PopTextWrapPos()
		ui.EndTooltip()
	end
	ui.TextWrapped(describe(save))
	ui.Spacing()
	return pressed
end

-- Draws the list inside the current window; loads the save clicked.
-- Answers true when a load was started.
function SaveGameList.Draw()
	if not saves then SaveGameList.Refresh() end
	if folderProblem then
		ui.TextWrapped(folderProblem)
	elseif #saves == 0 then
		ui.Text("No saved games")
	end
	for _, save in ipairs(saves) do
		if drawRow(save) then
			if Game.time then
				pending = save.name
				Game.EndGame()
				return true
			end
			local ok, err = pcall(Game.LoadGame, save.name)
			if ok then return true end
			lastError = tostring(err)
		end
	end
	if lastError then
		ui.TextWrapped(lastError)
	end
	return false
end

function SaveGameList.Forget()
	saves = nil
end

return SaveGameList
