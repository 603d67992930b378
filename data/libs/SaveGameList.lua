-- The list of saved games shown by the main menu's Load and the game's menu:
-- one button per save as wide as the list, its summary (date, system, ship)
-- under it once "onSaveGameStats" brought it, why the list is empty when the
-- save folder can't be used, and why a load was refused, where the player
-- clicked the save. Only the rows in view are drawn.
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'
local textfit = require 'cvgui.textfit'

local SaveGameList = {}

local stats = {}
local saves = nil
-- The rows' texts as a line shows them, by text, each with the widths it was
-- fitted for: the list's, its own and the ellipsis's (a font that gains
-- their characters changes those), as the rows in view are drawn every
-- frame.
local fitted = {}
-- Tooltips' summaries as they fit their lines, by summary (see fitSummary).
local fittedSummaries = {}
-- Why no save can be listed (the save folder can't be used); nil when it can.
local folderProblem = nil

-- A refused load: why, in the player's words, and the row of the save the
-- player clicked, in the screen's pixels. Shown beside that row, over the
-- list, until the player clicks again, scrolls the list (the row moves from
-- beside it) or opens the list anew.
local refusal = nil
-- The row of the save clicked that loads in place of the running game, until
-- that game starts or is refused.
local switchedAt = nil

Event.Register("onSaveGameStats", function(s)
	stats[s.filename] = s
end)

-- The save loaded in place of a running game was refused: the game in
-- progress goes on (or, when it could not be kept, the main menu shows).
Event.Register("onGameLoadRefused", function(name, text)
	refusal = { text = text, at = switchedAt }
	switchedAt = nil
end)

Event.Register("onGameStart", function()
	switchedAt = nil
end)

-- Reads the folder again and asks for every summary.
local function readFolder()
	folderProblem = Game.SaveFolderProblem()
	saves = Game.ListSaves()
	table.sort(saves, function(a, b) return a.mtime.timestamp > b.mtime.timestamp end)
	stats = {}
	fitted = {}
	fittedSummaries = {}
	for _, save in ipairs(saves) do
		Game.SaveGameStats(save.name)
	end
end

-- The list opened anew: the folder read again, a refusal shown before gone.
function SaveGameList.Refresh()
	refusal = nil
	readFolder()
end

-- A save's summary; with the system's name given in place of the saved one.
local function describe(save, systemName)
	local s = stats[save.name]
	local date = string.format("%04d-%02d-%02d %02d:%02d", save.mtime.year, save.mtime.month, save.mtime.day,
		save.mtime.hour, save.mtime.minute)
	if not s then return date end
	if not s.compatible then return date .. "  (not compatible)" end
	return string.format("%s  %s, %s", date, systemName or s.system or "?", s.shipHull or s.ship or "?")
end

local function widthOf(text)
	return ui.CalcTextSize(text).x
end

-- A text as a line of that width shows it, kept in `fitted` (see above).
local function fitText(text, width)
	local whole = widthOf(text)
	if whole <= width then return text end
	local mark = widthOf(textfit.ellipsis)
	local known = fitted[text]
	if not (known and known.width == width and known.whole == whole and known.mark == mark) then
		known = { width = width, whole = whole, mark = mark, text = textfit.Shorten(text, width, widthOf) }
		fitted[text] = known
	end
	return known.text
end

-- The most lines a tooltip's summary takes: a system's name may be
-- thousands of characters long, and the tooltip must stay on screen with
-- the end of the summary, the ship, in view.
local summaryLines = 4

-- The save's summary as it fits that many lines of the tooltip being drawn,
-- wrapped at `wrap`: the system's name shortened in its middle when it must
-- be.
local function fitSummary(save, summary, wrap)
	local most = summaryLines * ui.GetTextLineHeight()
	local width = wrap - ui.GetCursorPos().x
	local known = fittedSummaries[summary]
	if known and known.width == width and known.most == most then return known.text end
	local function height(text) return ui.CalcTextSize(text, width).y end
	local text = summary
	local system = stats[save.name] and stats[save.name].system
	-- Only a system's name makes a summary that long.
	if type(system) == "string" and height(summary) > most then
		-- Shorten measures widths; here the measure is the summary's height.
		text = describe(save, textfit.Shorten(system, most, function(name) return height(describe(save, name)) end))
	end
	fittedSummaries[summary] = { width = width, most = most, text = text }
	return text
end

-- A save's row, one line each for its name and its summary whatever they
-- hold, so that every row is as tall: its button as wide as the list with
-- the name as it fits, and the summary under it, shortened likewise. While
-- the pointer is on a row with a shortened text, the texts are shown whole,
-- wrapped at the list's width or, beside a narrow list, at two fifths of
-- the screen's (a very long summary in at most a few lines). Answers the
-- row's place on the screen (the corners `min` and `max` round its button
-- and summary) when the button was pressed.
local function drawRow(save, width)
	local summary = describe(save)
	local shown = fitText(save.name, width - ui.GetFrameHeight())
	local line = fitText(summary, width)
	-- The name keeps rows apart whose shortened names are alike; it starts
	-- where the summary under it starts.
	-- ImGui shows a label up to a "##" in it, which a save's name may hold:
	-- such a name is drawn over its button, whose label shows nothing.
	local hides = shown:find("##", 1, true) ~= nil
	ui.PushID(save.name)
	ui.PushStyleVar("ButtonTextAlign", Vector2(0, 0.5))
	local pressed = ui.Button(hides and "##load" or shown .. "##load", Vector2(width, 0))
	ui.PopStyleVar(1)
	ui.PopID()
	local min, max = ui.GetItemRect()
	if hides then
		local inset = (max.y - min.y - ui.CalcTextSize(shown).y) * 0.5
		ui.AddText(Vector2(min.x + inset, min.y + inset), ui.GetStyleColor("Text"), shown)
	end
	if (shown ~= save.name or line ~= summary) and ui.IsItemHovered() then
		local wrap = math.max(width, Engine.cvgui.screen_width * 0.4)
		ui.BeginTooltip()
		ui.PushTextWrapPos(wrap)
		ui.TextWrapped(save.name)
		if line ~= summary then ui.TextWrapped(fitSummary(save, summary, wrap)) end
		ui.PopTextWrapPos()
		ui.EndTooltip()
	end
	ui.Text(line)
	local row = pressed and { min = min, max = Vector2(max.x, select(2, ui.GetItemRect()).y) }
	ui.Spacing()
	return row
end

-- The height of a row, as the last row drawn took; nil before the first.
local rowHeight = nil

-- Draws the rows in view and leaves room for the others, so that a frame
-- costs the same for a hundred saves or a hundred thousand. Answers the
-- save whose button was pressed and its row's place. The room is left
-- whatever was pressed: a list shorter for one frame would have its scroll
-- cut back, and the rows would jump from under the pointer.
local function drawRows()
	local width = ui.GetContentRegion().x
	local start = ui.GetCursorPos()
	local scroll, view = ui.GetScrollY(), ui.GetWindowSize().y
	local first = 1
	if rowHeight then
		first = math.max(1, math.min(#saves, math.floor((scroll - start.y) / rowHeight) + 1))
		ui.SetCursorPos(Vector2(start.x, start.y + (first - 1) * rowHeight))
	end
	local chosen, chosenRow = nil, nil
	for i = first, #saves do
		local top = ui.GetCursorPos().y
		if rowHeight and top > scroll + view then break end
		local row = drawRow(saves[i], width)
		if row then chosen, chosenRow = saves[i], row end
		rowHeight = ui.GetCursorPos().y - top
	end
	if rowHeight then ui.SetCursorPos(Vector2(start.x, start.y + #saves * rowHeight)) end
	return chosen, chosenRow
end

local refusalFlags = { "NoTitleBar", "NoResize", "NoMove", "NoSavedSettings", "AlwaysAutoResize",
	"NoFocusOnAppearing" }

-- The refusal in a window of its own beside the row clicked, on the side
-- with more room, at the row's height (from its top down or, on the
-- screen's lower half, from its bottom up): on the screen, and clear of the
-- row and of the rows above and below it, which the player may click next.
-- The player's next click, wherever it falls, or a scroll of the list takes it
-- away.
local function drawRefusal()
	if not refusal then return end
	local scroll = ui.GetScrollY()
	if refusal.shown and (ui.IsMouseClicked(0) or ui.IsMouseClicked(1) or scroll ~= refusal.scroll) then
		refusal = nil
		return
	end
	refusal.shown = true
	refusal.scroll = scroll
	if not refusal.at then
		local pos = ui.GetWindowPos()
		refusal.at = { min = pos, max = pos }
	end
	local at = refusal.at
	local width, height = Engine.cvgui.screen_width, Engine.cvgui.screen_height
	local gap, padding = ui.GetItemSpacing().x, ui.GetWindowPadding().x
	local left = at.min.x >= width - at.max.x
	local up = at.min.y > height * 0.5
	local room = (left and at.min.x or width - at.max.x) - gap - padding * 2
	ui.SetNextWindowPos(Vector2(left and at.min.x - gap or at.max.x + gap, up and at.max.y or at.min.y), "Always",
		Vector2(left and 1 or 0, up and 1 or 0))
	if ui.Begin("##loadRefused", refusalFlags) then
		ui.BringWindowToDisplayFront()
		ui.PushTextWrapPos(math.max(math.min(width * 0.3, room), 100))
		ui.TextWrapped(refusal.text)
		ui.PopTextWrapPos()
	end
	ui.End()
end

-- Draws the list inside the current window; loads the save clicked, in
-- place of the running game when one runs. Answers true when a game was
-- loaded at once (from the main menu).
function SaveGameList.Draw()
	if not saves then readFolder() end
	if folderProblem then
		ui.TextWrapped(folderProblem)
	elseif #saves == 0 then
		ui.Text("No saved games")
	end
	local chosen, row = drawRows()
	if chosen then
		local running = Game.time ~= nil
		local ok, err = pcall(running and Game.SwitchToSave or Game.LoadGame, chosen.name)
		if ok and not running then return true end
		if ok then
			switchedAt = row
		else
			refusal = { text = tostring(err), at = row }
		end
	end
	drawRefusal()
	return false
end

-- Whether a refused load waits to be shown or is shown.
function SaveGameList.HasRefusal()
	return refusal ~= nil
end

function SaveGameList.Forget()
	saves = nil
end

return SaveGameList
