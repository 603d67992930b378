-- The controls panel: every key binding and joystick axis of the input
-- pages, each with a button that captures a new one. A key chord is taken
-- from what is held until everything is let go; Escape cancels. The station
-- screen and the main menu open it.
local Input = require 'Input'
local ui = require 'CvGui'

local controls = {}

local panelFlags = { "NoCollapse", "NoSavedSettings" }

local open = false
-- What is being captured: { item = action or axis, chord = the chord so far }.
local capture = nil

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

local function axisText(axis)
	if type(axis) ~= "table" then return "-" end
	return string.format("Joystick %d axis %d %s", axis.joystick, axis.axis, axis.direction < 0 and "-" or "+")
end

-- One frame of a running capture: a chord is stored once nothing is held
-- any more, an axis as soon as one is pushed part-way.
local function continueCapture()
	local item = capture.item
	if item.type == "Axis" then
		local got, axis = ui.GetAxisBinding()
		if got then
			if axis then
				item.axis = axis
				Input.SaveBinding(item)
			end
			capture = nil
		end
		return
	end
	local got, chord = ui.GetKeyBinding(capture.chord)
	if got == nil then
		if capture.chord.activator then
			item.binding = capture.chord
			Input.SaveBinding(item)
			capture = nil
		end
	elseif chord == nil then
		capture = nil
	else
		capture.chord = chord
	end
end

local function drawItem(item)
	ui.PushID(item.id)
	ui.Text(item.id)
	ui.SameLine(260)
	local capturing = capture and capture.item.id == item.id
	if item.type == "Axis" then
		ui.Text(capturing and "push an axis part-way..." or axisText(item.axis))
	else
		ui.Text(capturing and (chordText(capture.chord) .. " ...") or chordText(item.binding))
	end
	ui.SameLine(520)
	if not capture and ui.Button("Set") then
		controls.Capture(item)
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

function controls.Toggle()
	open = not open
	capture = nil
end

function controls.IsOpen()
	return open
end

-- Draws the panel while it is open; call once a frame from a handler.
function controls.Draw()
	if not open then return end
	if capture then continueCapture() end
	ui.SetNextWindowPos(Vector2(80, 60), "FirstUseEver")
	ui.SetNextWindowSize(Vector2(640, 420), "FirstUseEver")
	if ui.Begin("Controls", panelFlags) then
		ui.TextWrapped("Set a key: hold the new keys, then let go. Escape cancels.")
		ui.Separator()
		for _, page in ipairs(Input.GetBindingPages()) do
			if ui.CollapsingHeader(page.id) then
				for _, group in ipairs(page) do
					ui.Text(group.id)
					for _, item in ipairs(group) do
						drawItem(item)
					end
					ui.Spacing()
				end
			end
		end
		if ui.Button("Close") then controls.Toggle() end
	end
	ui.End()
end

return controls
