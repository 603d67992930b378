-- The controls panel: every key binding and joystick axis of the input
-- pages, each with a button that captures a new one. A key chord is taken
-- from what is held until everything is let go; Escape cancels. The station
-- screen, the main menu and the game's menu open it. Pages, groups and
-- bindings are named in the player's language, by their ids only where the
-- language has no word for them.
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

local function captureText(item)
	if item.type ~= "Axis" then return chordText(capture.chord) .. " ..." end
	if capture.positive then
		return chordText(capture.positive) .. " / " .. chordText(capture.chord) .. " ... (negative key)"
	end
	if capture.chord.activator then return chordText(capture.chord) .. " ... (positive key)" end
	return "push an axis part-way, or press the positive key..."
end

-- An action may have a second chord: both are shown.
local function actionText(item)
	local text = chordText(item.binding)
	local second = chordText(item.binding2)
	if second ~= "-" and second ~= "" then text = text .. ", " .. second end
	return text
end

local function drawItem(item, width)
	ui.PushID(item.id)
	ui.Text(word(item.id, item.id))
	ui.SameLine(width * 0.42)
	local capturing = capture and capture.item.id == item.id
	if capturing then
		ui.Text(captureText(item))
	elseif item.type == "Axis" then
		ui.Text(axisText(item))
	else
		ui.Text(actionText(item))
	end
	-- While a capture runs there is no button: the row ends with its text,
	-- and the next row starts on a line of its own.
	if not capture then
		ui.SameLine(width - 40)
		if ui.Button("Set") then controls.Capture(item) end
	end
	ui.PopID()
end

-- Starts capturing a new binding for an action or axis of the input pages.
function controls.Capture(item)
	capture = { item = item, chord = {} }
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
	if capture then continueCapture() end
	local cond = pos and "Always" or "FirstUseEver"
	ui.SetNextWindowPos(pos or Vector2(80, 60), cond)
	ui.SetNextWindowSize(size or Vector2(640, 420), cond)
	if ui.Begin("Controls", panelFlags) then
		ui.TextWrapped("Set a key: hold the new keys, then let go. An axis takes its positive key, then its "
			.. "negative key, or a joystick axis. Escape cancels.")
		ui.Separator()
		-- The list scrolls; Close stays below it.
		ui.BeginChild("bindings", Vector2(0, -ui.GetFrameHeightWithSpacing()))
		local width = ui.GetWindowSize().x
		for _, page in ipairs(Input.GetBindingPages()) do
			if ui.CollapsingHeader(word("PAGE_" .. page.id, page.id) .. "##" .. page.id) then
				for _, group in ipairs(page) do
					ui.Text(word("GROUP_" .. group.id, group.id))
					for _, item in ipairs(group) do
						drawItem(item, width)
					end
					ui.Spacing()
				end
			end
		end
		ui.EndChild()
		if ui.Button("Close") then controls.Toggle() end
	end
	ui.End()
end

return controls
