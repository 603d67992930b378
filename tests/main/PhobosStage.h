#pragma once

#include "ProgramWindow.h"

#include <string>

// The start of a test mod's module that stages steps of a game started at
// the body of that name in Sol (in orbit round a planet or moon, docked at a
// port): the modules it needs as locals, the game started in the courier from
// the main menu's first show, and F6 calling `advance[state]` for the step
// the module is at (`state`, which the module sets). Put the module's own
// code after it.
inline std::string StageModule(const std::string& body) {
    return StartInOrbitModule(body) + R"(
local Input = require 'Input'
local Space = require 'Space'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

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
}

// The staging start in orbit round Phobos.
inline std::string PhobosStageModule() {
    return StageModule("Phobos");
}
