#pragma once

#include "ProgramScreenshot.h"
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

// Put after a staging start: steps run one a frame by the world view, for
// views compared paused and without the HUD. `steps[state]` runs each frame;
// the HUD is drawn only in the states `hudShown` holds; `enter` moves to a
// state with its frames counted from 0; `afterFrames(n, done)` makes a step
// that calls `done` once it has run n frames; `pauseThen(done)` pauses the
// game and calls `done` once the pause holds (the pause is only asked for
// until the frame's end).
inline const char* const PausedViewSteps = R"(
local steps, hudShown, frames = {}, {}, 0
local function enter(to)
	frames, state = 0, to
end
local function afterFrames(count, done)
	return function()
		frames = frames + 1
		if frames == count then done() end
	end
end
local whenPaused
function steps.pausing()
	if Game.GetTimeAcceleration() == 'paused' then whenPaused() end
end
local function pauseThen(done)
	Game.SetTimeAcceleration('paused')
	whenPaused = done
	enter('pausing')
end
Event.Register('onGameStart', function()
	local world = handlers.WorldView
	handlers.WorldView = function(dt)
		if hudShown[state] then world(dt) end
		if steps[state] then steps[state]() end
	end
end)
)";

// What a paused game logs of its terrain: the state each pause starts in,
// and each change of it.
inline const char* const PausedTerrainComplete = "Paused with the terrain complete";
inline const char* const PausedTerrainBeingMade = "Paused with terrain being made";

// Waits until a game paused once has its terrain complete: the patches the
// planets and moons still make while paused change the view, and a planet is
// drawn (and counted) only once it has its first ones. From then on a still
// camera sees the same bodies. False when the program ended or its module
// reported a failure first.
inline bool WaitForPausedTerrain(const ProgramRun& run) {
    for (;;) {
        const std::string log = run.UserFile("output.txt");
        const size_t made = log.rfind(PausedTerrainBeingMade), complete = log.rfind(PausedTerrainComplete);
        if (complete != std::string::npos && (made == std::string::npos || complete > made))
            return true;
        if (!WaitForLogText(run, PausedTerrainComplete, made == std::string::npos ? 0 : made))
            return false;
    }
}

// Waits until a game paused once has its terrain complete and has drawn
// ten frames more: the window shows a frame some frames after the log's
// line, and the performance window's figures are those of the frame before
// it, so a screenshot taken at once may show the figures of a planet still
// waiting for its first patches.
inline bool WaitForSettledView(const ProgramRun& run) {
    if (!WaitForPausedTerrain(run))
        return false;
    const Due due{.frames = 30};
    return WaitForLogText(run, "Probe: clock frame", LogSize(run), due) &&
           WaitForLogText(run, "Probe: clock frame", LogSize(run), due);
}

// The two views a staged run shows, each once its terrain is complete: a
// screenshot once the log holds `first`, then F6, and one once the log holds
// `second`, due a few frames after F6. An image is empty when its view did
// not come.
struct StagedViews {
    Image first, second;
};
inline StagedViews ScreenshotsAcrossStep(const OwnDisplay& display, const ProgramRun& run,
                                         const std::string& first, const std::string& second) {
    StagedViews views;
    if (!WaitForLogText(run, first, 0) || !WaitForSettledView(run))
        return views;
    views.first = Screenshot(display, run);
    const size_t stepped = LogSize(run);
    if (views.first.width > 0 && PressKey(display, run, "F6") &&
        WaitForLogText(run, second, stepped, Due{.frames = 30}) && WaitForSettledView(run))
        views.second = Screenshot(display, run);
    return views;
}
