-- The controls panel: every key binding and joystick axis of the input
-- pages, each with a button that captures a new one. A key chord is taken
-- from what is held until everything is let go; Escape cancels. The station
-- screen, the main menu and the game's menu open it. Pages, groups and
-- bindings are named in the player's language, by their ids only where the
-- language has no word for them.
local ArgChecks = require 'ArgChecks'
local Input = require 'Input'
local Lang = require 'Lang'
local ui = require 'CvGui'

local words = Lang.GetResource("input")

local controls = {}

local panelFlags = { "NoCollapse", "NoSavedSettings" }

local open = false
-- What is being captured: { item = action or axis, chord = the chord so far }.
local capture = nil
-- Whether Escape cancelled a capture since it was last asked.
local cancelled = false

local function word(key, id)
	return rawget(words, key) or id
end

local function bindingText(b)
	if type(b) ~= "table" then return "-" end
	if b.key then return Input.GetKeyName(b.key) end
	if b.mouse then return "Mouse " .. b.mouse end
	if b.hat then return string.format("Joystick %d hat %d (%d)", b.joystick, b.hat, b.dir) end
	if b.button then return string.format("Joystick %d button %d", b.joystick, b.button) end
	return "?"
end

local function chordText(chord)
	if type(chord) ~= "table" or not chord.activator then return "-" end
	local parts = {}
	if chord.modifier2 then parts[#parts + 1] = bindingText(chord.modifier2) end
	if chord.modifier1 then parts[#parts + 1] = bindingText(chord.modifier1) end
	parts[#parts + 1] = bindingText(chord.activator)
	return table.concat(parts, " + ")
end

-- An axis is driven by a joystick axis, a pair of key chords (positive
-- first), or both.
local function axisText(item)
	local parts = {}
	if type(item.positive) == "table" and item.positive.activator then
		parts[#parts + 1] = chordText(item.positive) .. " / " .. chordText(item.negative)
	end
	local axis = item.axis
	if type(axis) == "table" then
		parts[#parts + 1] = string.format("Joystick %d axis %d %s", axis.joystick, axis.axis,
			axis.direction < 0 and "-" or "+")
	end
	return #parts > 0 and table.concat(parts, ", ") or "-"
end

-- One frame of a key chord's capture: the chord so far, done once nothing
-- is held any more. Answers "done", "cancelled" or nil (still going).
local function captureChord()
	local got, chord = ui.GetKeyBinding(capture.chord)
	if got == nil then
		if capture.chord.activator then return "done" end
	elseif chord == nil then
		cancelled = true
		return "cancelled"
	else
		capture.chord = chord
	end
	return nil
end

-- An axis takes a joystick axis pushed part-way, or two key chords in turn:
-- the positive one, then the negative one.
local function continueAxisCapture(item)
	local got, axis = ui.GetAxisBinding()
	if got then
		if axis then
			item.axis = axis
			Input.SaveBinding(item)
		end
		capture = nil
		return
	end
	local state = captureChord()
	if state == "cancelled" then
		capture = nil
	elseif state == "done" then
		if not capture.positive then
			capture.positive, capture.chord = capture.chord, {}
		else
			item.positive, item.negative = capture.positive, capture.chord
			Input.SaveBinding(item)
			capture = nil
		end
	end
end

-- One frame of a running capture: a chord is stored once nothing is held
-- any more, an axis as soon as one is pushed part-way or both keys are set.
local function continueCapture()
	local item = capture.item
	if item.type == "Axis" then
		continueAxisCapture(item)
		return
	end
	local state = captureChord()
	if state == "done" then
		item.binding = capture.chord
		Input.SaveBinding(item)
	end
	if state then capture = nil end
end

-- What the player does next in a running capture: shown in a box of its
-- own, so that the row being set keeps its size and place.
local function captureText(item)
	local name = word(item.id, item.id)
	local held = capture.chord.activator and chordText(capture.chord) .. " ..."
	if item.type ~= "Axis" then
		return string.format("%s: %s", name, held or "hold the new keys, then let go.")
	end
	if capture.positive then
		return string.format("%s: %s / %s", name, chordText(capture.positive), held or "now the negative key.")
	end
	return string.format("%s: %s", name, held or "push a joystick axis part-way, or press the positive key.")
end

-- An action may have a second chord: both are shown.
local function actionText(item)
	local text = chordText(item.binding)
	local second = chordText(item.binding2)
	if second ~= "-" and second ~= "" then text = text .. ", " .. second end
	return text
end

local function keysText(item)
	if item.type == "Axis" then return axisText(item) end
	return actionText(item)
end

-- A text that wraps at its table cell's edge, level with the row's button.
-- Answers its lower edge.
local function cellText(text, color)
	ui.TableNextColumn()
	ui.AlignTextToFramePadding()
	if color then ui.PushStyleColor("Text", color) end
	ui.TextWrapped(text)
	if color then ui.PopStyleColor(1) end
	local _, max = ui.GetItemRect()
	return max.y
end

-- One row: the binding's name, its keys and its Set button. Every row keeps
-- its button, so no row changes its height or place when a capture starts;
-- the buttons take no click while one runs. A binding without a key says
-- so, dimmed: nothing needs it. Answers the row's upper and lower edges.
local function drawItem(item, capturing, setWidth)
	ui.PushID(item.id)
	ui.TableNextRow()
	local nameBottom = cellText(word(item.id, item.id))
	local keys = keysText(item)
	local keysBottom
	if keys == "-" then
		keysBottom = cellText("not set (optional)", ui.GetStyleColor("TextDisabled"))
	else
		keysBottom = cellText(keys)
	end
	ui.TableNextColumn()
	if capturing then ui.PushStyleVar("Alpha", 0.5) end
	if ui.Button("Set", Vector2(setWidth, 0)) and not capturing then controls.Capture(item) end
	if capturing then ui.PopStyleVar(1) end
	local min, max = ui.GetItemRect()
	ui.PopID()
	return min.y, math.max(nameBottom, keysBottom, max.y)
end

-- A group's rows as a table: the name and keys columns share the width
-- that the Set buttons leave, inside the list's scroll bar. Answers the
-- edges of the row being set when the group has it.
local function drawGroup(group, capturing)
	ui.Text(word("GROUP_" .. group.id, group.id))
	local setWidth = ui.CalcTextSize("Set").x + ui.GetFrameHeight()
	local top, bottom = nil, nil
	if ui.BeginTable(group.id, 3, { "SizingStretchSame" }) then
		ui.TableSetupColumn("name", { "WidthStretch" }, 1)
		ui.TableSetupColumn("keys", { "WidthStretch" }, 1)
		ui.TableSetupColumn("set", { "WidthFixed" }, setWidth)
		for _, item in ipairs(group) do
			local rowTop, rowBottom = drawItem(item, capturing, setWidth)
			if capture and capture.item.id == item.id then top, bottom = rowTop, rowBottom end
		end
		ui.EndTable()
	end
	ui.Spacing()
	return top, bottom
end

local promptFlags = { "NoTitleBar", "NoResize", "NoMove", "NoSavedSettings", "NoCollapse", "NoFocusOnAppearing" }

-- The prompt of a running capture, whole, in a box as wide as the list:
-- under the row being set (over the rows below it), or over the row when
-- the list has no room under it. `list` holds the list's screen edges.
local function drawPrompt(list, rowTop, rowBottom)
	local text = captureText(capture.item) .. " Escape cancels."
	local padding = ui.GetWindowPadding()
	local height = ui.CalcTextSize(text, list.width - padding.x * 2).y + padding.y * 2
	local y = rowBottom
	if not rowBottom or rowBottom + height > list.bottom then
		y = math.max(list.top, (rowTop or list.bottom) - height)
	end
	ui.SetNextWindowPos(Vector2(list.left, y), "Always")
	ui.SetNextWindowSize(Vector2(list.width, 0), "Always")
	if ui.Begin("##capturePrompt", promptFlags) then
		ui.BringWindowToDisplayFront()
		ui.TextWrapped(text)
	end
	ui.End()
end

-- The action or axis of the input pages that a value names by its id and
-- kind, or nil: what a capture takes, checked where a caller gives it.
local function pagesBinding(value)
	if type(value) ~= "userdata" then return nil end
	local ok, id, kind = pcall(function() return value.id, value.type end)
	if not ok or type(id) ~= "string" then return nil end
	for _, page in ipairs(Input.GetBindingPages()) do
		for _, group in ipairs(page) do
			for _, binding in ipairs(group) do
				if binding.id == id and binding.type == kind then return binding end
			end
		end
	end
	return nil
end

-- Starts capturing a new binding for an action or axis of the input pages.
function controls.Capture(item)
	local binding = pagesBinding(item)
	if not binding then
		ArgChecks.Refuse("Capture", 1, "an action or axis of the input pages expected")
	end
	capture = { item = binding, chord = {} }
end

function controls.IsCapturing()
	return capture ~= nil
end

-- True once after Escape cancelled a capture: a screen that also acts on
-- Escape leaves that press alone.
function controls.TakeCancel()
	local was = cancelled
	cancelled = false
	return was
end

function controls.Toggle()
	open = not open
	capture = nil
	cancelled = false
end

function controls.IsOpen()
	return open
end

-- Draws the panel while it is open; call once a frame from a handler. A
-- place (top-left corner and size) keeps it there, clear of a screen's own
-- buttons; without one it opens at a default place and can be moved.
function controls.Draw(pos, size)
	if not open then return end
	-- A click that ends a capture is no click on a Set button.
	local capturing = capture ~= nil
	if capture then continueCapture() end
	local cond = pos and "Always" or "FirstUseEver"
	ui.SetNextWindowPos(pos or Vector2(80, 60), cond)
	ui.SetNextWindowSize(size or Vector2(640, 420), cond)
	local list, rowTop, rowBottom = nil, nil, nil
	if ui.Begin("Controls", panelFlags) then
		ui.TextWrapped("Set a key: hold the new keys, then let go. An axis takes its positive key, then its "
			.. "negative key, or a joystick axis. Escape cancels.")
		ui.Separator()
		-- The list scrolls; Close stays below it.
		ui.BeginChild("bindings", Vector2(0, -ui.GetFrameHeightWithSpacing()))
		local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
		list = { left = pos.x, top = pos.y, width = size.x, bottom = pos.y + size.y }
		for _, page in ipairs(Input.GetBindingPages()) do
			if ui.CollapsingHeader(word("PAGE_" .. page.id, page.id) .. "##" .. page.id) then
				ui.PushID(page.id)
				for _, group in ipairs(page) do
					local top, bottom = drawGroup(group, capturing)
					if top then rowTop, rowBottom = top, bottom end
				end
				ui.PopID()
			end
		end
		ui.EndChild()
		if ui.Button("Close") then controls.Toggle() end
	end
	ui.End()
	if capture and list then drawPrompt(list, rowTop, rowBottom) end
end

return controls
