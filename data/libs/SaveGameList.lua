-- The list of saved games shown by the main menu's Load and the game's menu:
-- one button per save, its summary (system, ship, date) beside it once
-- "onSaveGameStats" brought it, why the list is empty when the save folder
-- can't be used, and the error of a failed load.
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'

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

-- Draws the list inside the current window; loads the save clicked.
-- Answers true when a load was started.
function SaveGameList.Draw(buttonWidth)
	if not saves then SaveGameList.Refresh() end
	if folderProblem then
		ui.TextWrapped(folderProblem)
	elseif #saves == 0 then
		ui.Text("No saved games")
	end
	for _, save in ipairs(saves) do
		-- A long name widens its button; the summary wraps at the window's edge.
		local width = math.max(buttonWidth, ui.CalcTextSize(save.name).x + ui.GetFrameHeight())
		if ui.Button(save.name .. "##load", Vector2(width, 0)) then
			if Game.time then
				pending = save.name
				Game.EndGame()
				return true
			end
			local ok, err = pcall(Game.LoadGame, save.name)
			if ok then return true end
			lastError = tostring(err)
		end
		ui.SameLine()
		ui.TextWrapped(describe(save))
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
