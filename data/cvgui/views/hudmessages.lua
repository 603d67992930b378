-- Brief messages over the world view, top centre: the comms log's new lines
-- (arrivals, alerts, what scripts report) and a notice when the player's
-- ship is hit or loses hull, by a shot, a collision or anything else. Each
-- stays for a few seconds of the program's clock, so that a paused or
-- accelerated game shows it as long.
require 'cvgui.views.worldview' -- the small HUD comes first
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'
local hudspace = require 'cvgui.hudspace'
local bodyName = require 'cvgui.bodyname'
local percent = require 'cvgui.percent'

local gui = Engine.cvgui
local handlers = gui.handlers

local flags = { "NoTitleBar", "NoResize", "NoMove", "NoScrollbar", "NoSavedSettings", "NoInputs",
	"NoBringToFrontOnFocus", "NoFocusOnAppearing", "AlwaysAutoResize" }
local hitColour = Color(255, 110, 80, 255)

local showSeconds = 6
local mostShown = 5

-- The lines shown: { text, count (repeats of the same text), at }.
local shown = {}
-- The comms log's lines already taken, by the log's own line tables.
local taken = setmetatable({}, { __mode = "k" })
-- The current hit notice: { cause (nil for a plain hull loss), from and to
-- (the hull percent before its first loss and now; nil without a loss),
-- at }; the hull seen in the last frame.
local hit, lastHull = nil, nil

local function show(text)
	local now = Engine.time
	local last = shown[#shown]
	if last and last.text == text then
		last.count, last.at = last.count + 1, now
		return
	end
	table.insert(shown, { text = text, count = 1, at = now })
	if #shown > mostShown then table.remove(shown, 1) end
end

local function takeCommsLines()
	for _, line in ipairs(Game.GetCommsLines and Game.GetCommsLines() or {}) do
		if not taken[line] then
			taken[line] = true
			show(line.sender ~= "" and line.sender .. ": " .. line.text or line.text)
		end
	end
end

-- A hit or a loss of hull from `from` to `to` joins the notice still shown,
-- or starts a new one.
local function noteHit(cause, from, to)
	local now = Engine.time
	if not hit or now - hit.at > showSeconds then hit = {} end
	hit.cause = cause or hit.cause
	hit.from = hit.from or from
	hit.to = to or hit.to
	hit.at = now
end

local function watchHull(player)
	local hull = player:GetHullPercent()
	if lastHull and hull < lastHull then noteHit(nil, lastHull, hull) end
	lastHull = hull
end

local function hitText()
	local parts = {}
	if hit.cause then table.insert(parts, hit.cause) end
	if hit.from then
		-- What the hull figure went down by, rounded as the figure is.
		local lost = percent(hit.from) - percent(hit.to)
		table.insert(parts, string.format("hull damage %s%%", lost < 1 and "<1" or string.format("%d", lost)))
	end
	local text = table.concat(parts, ": ")
	return text:sub(1, 1):upper() .. text:sub(2)
end

local function drawMessages()
	local now = Engine.time
	while shown[1] and now - shown[1].at > showSeconds do table.remove(shown, 1) end
	if hit and now - hit.at > showSeconds then hit = nil end
	if not hit and #shown == 0 then return end
	ui.SetNextWindowPos(Vector2(gui.screen_width * 0.5, 10), "Always", Vector2(0.5, 0))
	if hudspace.BeginBacked(ui, "hudMessages", flags) then
		-- A long line (one naming a folder) wraps well inside the screen.
		ui.PushTextWrapPos(gui.screen_width * 0.6)
		if hit then ui.TextColored(hitColour, hitText()) end
		for _, line in ipairs(shown) do
			ui.Text(line.count > 1 and string.format("%s (x%d)", line.text, line.count) or line.text)
		end
		ui.PopTextWrapPos()
		hudspace.AddCurrentWindow(ui)
	end
	ui.End()
end

-- A shot names its firer from what it kept of it, so a bolt still in flight
-- after its firer is gone names it too.
Event.Register("onShipHit", function(ship, attacker, firedBy, firedByShipId)
	if ship ~= Game.player then return end
	local name = attacker and attacker:exists() and bodyName(attacker) or
		firedBy and firedBy ~= "" and bodyName.Fired(firedBy, firedByShipId)
	noteHit(name and "hit by " .. name or "hit")
end)

local function reset()
	shown, hit, lastHull = {}, nil, nil
end
Event.Register("onGameStart", reset)
Event.Register("onGameEnd", reset)

local previous = handlers.WorldView
handlers.WorldView = function(dt)
	if previous then previous(dt) end
	local player = Game.player
	if not player then return end
	takeCommsLines()
	watchHull(player)
	if ui.ShouldDrawUI() then drawMessages() end
end
