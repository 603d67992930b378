// The game's screens from the scripts of the data folder in the running
// program: the world view's markers and radar, then the station screen with
// its face, spinning ship and controls panel, driven by a mod's module.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <string>

TEST(HudScreens, WorldViewAndStationScreensDrawInAGame) {
    // New game docked at Mars; the world view with ships spawned round the
    // player, seen from every camera, and three frames of the station screen
    // and three more with the controls panel open, then undocked by the
    // script, which brings the world view back; quit.
    const TestUserFolder home("screens", StartDockedAtMarsModule() + R"(
local Space = require 'Space'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers

Event.Register('onGameStart', function()
	local worldFrames, stationFrames = 0, 0
	local hudDone, stationDone = false, false
	local mostGroups = 0
	local world, station = handlers.WorldView, handlers.StationView
	handlers.WorldView = function(dt)
		world(dt)
		worldFrames = worldFrames + 1
		if worldFrames == 1 and stationDone then print('World view after the undock') end
		if worldFrames == 1 then
			-- Ships round the player, seen from each camera in turn.
			for i = 1, 12 do Space.SpawnShipNear('courier', Game.player, 0.2, 0.6) end
		end
		if worldFrames % 20 == 0 then
			Game.SetWorldCamType(({ 'internal', 'external', 'sidereal', 'flyby' })[(worldFrames / 20) % 4 + 1])
		end
		mostGroups = math.max(mostGroups, #ui.GetProjectedBodiesGrouped(24, 1e6))
		if worldFrames == 160 then
			local nearby = 0
			for _ in pairs(ui.GetTargetsNearby(1e6)) do nearby = nearby + 1 end
			print(string.format('HUD groups %d nearby %d', mostGroups, nearby))
			hudDone = true
			if stationDone then Engine.Quit() else Game.SetView('StationView') end
		end
	end
	handlers.StationView = function(dt)
		station(dt)
		stationFrames = stationFrames + 1
		if stationFrames == 3 then require('cvgui.views.controls').Toggle() end
		if stationFrames == 60 then
			print('Still on the station screen after the undock')
			Engine.Quit()
		end
		if stationFrames == 6 then
			print('Station screens drawn')
			stationDone = true
			-- Leaving the bay by a script's order shows the world view too.
			if hudDone then Engine.Quit() else Game.player:Undock() end
		end
	end
end)
)");
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(2 * ProgramDeadlineSeconds), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    const std::string log = run.UserFile("output.txt");
    EXPECT_NE(log.find("HUD groups "), std::string::npos) << log;
    EXPECT_EQ(log.find("HUD groups 0 "), std::string::npos) << "no rings were drawn";
    EXPECT_NE(log.find("Station screens drawn"), std::string::npos) << log;
    EXPECT_NE(log.find("World view after the undock"), std::string::npos) << log;
}
