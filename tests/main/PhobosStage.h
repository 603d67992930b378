#pragma once

// The start of a test mod's module that stages steps of a game in orbit
// round Phobos: the modules it needs as locals, the game started in the
// courier from the main menu's first show, and F6 calling `advance[state]`
// for the step the module is at (`state`, which the module sets). Put the
// module's own code after it.
inline const char* const PhobosStageModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'
local Space = require 'Space'
local SystemPath = require 'SystemPath'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	for _, path in pairs(SystemPath.New(0, 0, 0, 0):GetStarSystem():GetBodyPaths()) do
		if path:GetSystemBody().name == 'Phobos' then
			Game.StartGame(path, util.standardGameStartTime(), 'courier')
		end
	end
end)

local state, advance = nil, {}
local stageKeys = Input.CreateInputFrame('Stage')
local stageNext = Input.RegisterActionBinding('Stage_Next', 'Stage.Keys', { activator = { key = Input.keys.f6 } })
stageKeys:AddAction(stageNext)
stageNext:OnPressed(function()
	if advance[state] then advance[state]() end
end)
Event.Register('onGameStart', function() stageKeys:AddToStack() end)
Event.Register('onGameEnd', function() stageKeys:RemoveFromStack() end)
)";
