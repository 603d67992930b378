-- The station screen's own part, beside the station panel: the face of the
-- station's contact (drawn from the station's name, so it stays the same on
-- every visit), the player's ship turning on its stand, and the way to the
-- controls panel.
require 'cvgui.views.worldview' -- the station panel comes first
local controls = require 'cvgui.views.controls'
local Engine = require 'Engine'
local Game = require 'Game'
local ShipDef = require 'ShipDef'
local ui = require 'CvGui'
local Face = require 'CvGui.Modules.Face'
local ModelSpinner = require 'CvGui.Modules.ModelSpinner'

local gui = Engine.cvgui
local handlers = gui.handlers

local panelFlags = { "NoResize", "NoMove", "NoSavedSettings", "NoCollapse", "AlwaysAutoResize" }
local faceSize = Vector2(148, 142)
local shipSize = Vector2(320, 220)
local white = Color(255, 255, 255, 255)

local face, faceStation = nil, nil
local spinner, spinnerModel = nil, nil

-- A face seed from a name: the same name, the same face (0 would pick a new one).
local function seedOf(name)
	local h = 5381
	for i = 1, #name do
		h = (h * 33 + name:byte(i)) % 4294967296
	end
	return h == 0 and 1 or h
end

-- Ship types without a definition, each reported once.
local undefined = {}

local function modelOf(ship)
	local shipType = ship:GetShipType()
	if ShipDef[shipType] then return ShipDef[shipType].modelName end
	for _, def in pairs(ShipDef) do
		if def.name == shipType then return def.modelName end
	end
	if not undefined[shipType] then
		undefined[shipType] = true
		logWarning("station screen: no ship definition for ship type " .. tostring(shipType))
	end
	return nil
end

local function drawContact(station)
	if faceStation ~= station then
		face = Face.New(nil, seedOf(station:GetLabel()))
		faceStation = station
	end
	ui.Text("Station contact")
	ui.Image(face.textureId, faceSize, Vector2(0, 0), face.textureSize, white)
end

local function drawShip(player)
	local model = modelOf(player)
	if not model then return end
	if not spinner then
		spinner = ModelSpinner()
		spinner:setSize(shipSize)
	end
	if model ~= spinnerModel then
		spinner:setModel(model, player:GetSkin())
		spinnerModel = model
	end
	ui.Text("Your ship")
	spinner:draw()
end

local previous = handlers.StationView
handlers.StationView = function(dt)
	if previous then previous(dt) end
	local player = Game.player
	if not player then return end
	local station = player:GetDockedWith()
	if station then
		ui.SetNextWindowPos(Vector2(20, 20), "Always")
		if ui.Begin("Station screen", panelFlags) then
			drawContact(station)
			ui.SameLine()
			ui.BeginGroup()
			drawShip(player)
			ui.EndGroup()
			if ui.Button(controls.IsOpen() and "Close controls" or "Controls") then
				controls.Toggle()
			end
		end
		ui.End()
	end
	controls.Draw()
end
