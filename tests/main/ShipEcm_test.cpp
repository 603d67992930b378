// The ECM seen in the running program: once the player's ECM fired, the
// frames round the ship show its blue light, against the same paused view
// before the use.

#include "PhobosStage.h"
#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Phobos with an ECM fitted and the camera outside the
// ship. Once 30 frames are drawn the game pauses and the HUD goes: the plain
// view. F6 fires the ECM (still paused, so its light stays as strong as it
// starts) and, 3 frames on, the view with its light.
const char* const EcmModule = R"(
state = 'settling'
hudShown.settling = true

local function report(what)
	local _, pos = Engine.GetBodyProjectedScreenPosition(Game.player)
	print(string.format('Ecm: %s at %d %d', what, math.floor(pos.x), math.floor(pos.y)))
end

steps.settling = afterFrames(30, function() pauseThen(function() enter('hiding') end) end)
steps.hiding = afterFrames(3, function()
	report('plain')
	enter('plain')
end)
steps.shining = afterFrames(3, function()
	report('shining')
	enter('shone')
end)

function advance.plain()
	local used = Game.player:UseECM()
	print('Ecm: used ' .. tostring(used))
	enter('shining')
end

Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	player:setprop('ecm_power_cap', 1)
	player:setprop('ecm_recharge_cap', 30)
	Game.SetWorldCamType('external')
end)
)";

// Pixels of `with` that gained a blue light over `without`: blue up by a
// clear step, and by more than red.
long BlueGained(const Image& without, const Image& with, int x, int y, int half) {
    return Gain(without, with, x, y, half,
                [](const uint8_t* p) { return std::max(0, int(p[2]) - int(p[0])); });
}

TEST(ShipEcm, ItsLightIsSeenRoundTheShip) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("ecm", PhobosStageModule() + PausedViewSteps + EcmModule);
    ASSERT_FALSE(home.Path().empty());
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    ProgramRun run(args, WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    const StagedViews views = ScreenshotsAcrossStep(display, run, "Ecm: plain at", "Ecm: shining at");
    ASSERT_GT(views.first.width, 0) << log();
    ASSERT_EQ(views.second.width, views.first.width) << log();
    EXPECT_NE(log().find("Ecm: used true"), std::string::npos) << log();
    const Image &plain = views.first, &shining = views.second;

    // Round the ship the ECM's light; in the corners of the screen, far from
    // it, the same paused view as before.
    int x = 0, y = 0;
    ASSERT_TRUE(ReportedAt(run, "Ecm: shining", &x, &y)) << log();
    const long nearShip = BlueGained(plain, shining, x, y, 150);
    const long corner = BlueGained(plain, shining, 60, 60, 50);
    std::printf("Ecm: blue gained round the ship %ld, in a corner %ld\n", nearShip, corner);
    EXPECT_GT(nearShip, 20000);
    EXPECT_EQ(corner, 0);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
