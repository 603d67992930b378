// The system map key (F3) in the real window: from the station or from
// flight the map shows the system the player is in, though another one is
// selected on the sector map; from the sector map it shows the selected one.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// Selects a system of a neighbouring sector on the sector map at the start
// (the player is at Sol) and reports, whenever it changes, the system the
// system map shows and the one the sector map has selected.
const char* const SystemMapModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local SystemPath = require 'SystemPath'

local last = nil
Event.Register("onGameStart", function()
	Game.sectorView:SetSelectedPath(SystemPath.New(0, -1, 0, 0))
	local handlers = Engine.cvgui.handlers
	local draw = handlers.SystemView
	handlers.SystemView = function()
		draw()
		local shown = Game.systemView:GetSystem()
		local selected = Game.sectorView:GetSelectedSystemPath():GetStarSystem()
		local text = string.format("shown %s, selected %s", shown and shown.name or "none", selected.name)
		if text ~= last then
			last = text
			print("Map check: " .. text)
		end
	end
	print("Map check: started")
end)
Event.Register("onViewChanged", function(view)
	last = nil
	print("Map check: view " .. view)
end)
)";

// The shown and the selected system of the first report past `from`.
bool ShownAndSelected(const std::string& log, size_t from, std::string& shown, std::string& selected) {
    const std::string marker = "Map check: shown ", between = ", selected ";
    const size_t at = log.find(marker, from);
    const size_t end = log.find('\n', at);
    if (at == std::string::npos || end == std::string::npos)
        return false;
    const std::string line = log.substr(at + marker.size(), end - at - marker.size());
    const size_t split = line.find(between);
    if (split == std::string::npos)
        return false;
    shown = line.substr(0, split);
    selected = line.substr(split + between.size());
    return true;
}

// The map reports what it shows in the first frame it draws.
const Due kMapDrawn{.frames = 30};

} // namespace

TEST(SystemMapKey, OpensOnTheCurrentSystemExceptFromTheSectorMap) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("systemmap", SystemMapModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs("-startat"), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Map check: started", 0)) << log();

    // Docked at Mars: the map opens on Sol, not on the selected system.
    std::string shown, selected;
    const size_t docked = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F3")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Map check: view SystemView", docked)) << log();
    ASSERT_TRUE(WaitUntil(
        run, "the map's report", [&] { return ShownAndSelected(log(), docked, shown, selected); }, kMapDrawn,
        docked))
        << log();
    EXPECT_EQ(shown, "Sol");
    EXPECT_NE(selected, "Sol");

    // From the sector map it opens on the system selected there.
    const size_t sector = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F2")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Map check: view SectorView", sector)) << log();
    const size_t fromSector = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F3")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Map check: view SystemView", fromSector)) << log();
    ASSERT_TRUE(WaitUntil(
        run, "the map's report", [&] { return ShownAndSelected(log(), fromSector, shown, selected); },
        kMapDrawn, fromSector))
        << log();
    EXPECT_EQ(shown, selected);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}
