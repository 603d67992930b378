// The sector map's Back keeps its place when the panel's message comes: in
// orbit round Mars with Barnard's Star as the hyperspace target, Jump says
// "Hyperdrive engaged" and a click where Back was takes the player back to
// the world view.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

namespace {

// Targets Barnard's Star once the sector map has found it (it looks among
// the sectors it made), and reports the views and the texts the sector
// map's panel wraps.
const std::string TargetModule = StartInOrbitModule("Mars") + R"(
local ui = require 'CvGui'

local targeted = false
local handlers = Engine.cvgui.handlers
local draw = handlers.game
handlers.game = function(...)
	local view = Game.sectorView
	if not targeted and view then
		local found = view:GetMap():SearchNearbyStarSystemsByName("Barnard")
		if found[1] then
			targeted = true
			view:SetHyperspaceTarget(found[1])
			print("Back: targeted " .. found[1]:GetStarSystem().name)
		end
	end
	return draw(...)
end
Event.Register('onViewChanged', function(view)
	print("Back: view " .. view)
end)
local textWrapped = ui.TextWrapped
ui.TextWrapped = function(text, ...)
	if Game.CurrentView() == "SectorView" then print("Back: shown " .. text) end
	return textWrapped(text, ...)
end
)";

} // namespace

TEST(SectorMapBack, StaysWhereItWasWhenTheJumpIsEngaged) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("sectorback", TargetModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Probe: clock frame", 0)) << log();
    const size_t map = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F2")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Back: view SectorView", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Back: targeted Barnard's Star", 0)) << log();
    const std::optional<WidgetRect> back = WaitForWidget(run, "Back", map);
    ASSERT_TRUE(back.has_value()) << log();
    ASSERT_TRUE(ClickWidget(display, run, "Jump", map)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Back: shown Hyperdrive engaged", map, Due{.frames = 60})) << log();
    // Where Back was before the message came.
    const size_t clicked = LogSize(run);
    ASSERT_EQ(Click(display, run, (back->x0 + back->x1) / 2, (back->y0 + back->y1) / 2), 0) << log();
    EXPECT_TRUE(WaitForLogText(run, "Back: view WorldView", clicked, Due{.frames = 60})) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
