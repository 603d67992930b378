// Leaving an orbital station's bay as a new player would: Launch on the
// station screen, then the world view from the cockpit. The way out shows at
// once, the time buttons say why the game will not speed up so near the
// station, and the first thrust moves the ship.

#include "HudTextProbe.h"
#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Docked at Ares Highport. From the launch on, the ship's speed against the
// station every quarter of a game second, and a line two game seconds after
// the launch (the doors take about three to open).
const std::string LaunchModule = StartInOrbitModule("Ares Highport") + R"(
local Timer = require 'Timer'
local station = nil
Event.Register('onPlayerUndocked', function(ship, from)
	station = from
	print('Launch: undocked from ' .. from:GetLabel())
	Timer:CallAt(Game.time + 2, function() print('Launch: two seconds out') end)
	Timer:CallEvery(0.25, function()
		if not Game.player or not station then return true end
		print(string.format('Launch: speed %.1f', Game.player:GetVelocityRelTo(station):length()))
	end)
end)
)";

// The last speed the module reported past `from`, or -1.
double ReportedSpeed(const ProgramRun& run, size_t from) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Launch: speed ");
    double speed = -1;
    if (at == std::string::npos || at < from ||
        std::sscanf(log.c_str() + at, "Launch: speed %lf", &speed) != 1)
        return -1;
    return speed;
}

// The station's lights: a warm white, brighter than anything the sun lights
// inside the station.
bool IsLamp(const uint8_t* p) {
    return p[0] > 200 && p[1] > 180 && p[2] > 110 && p[2] < p[0] - 30;
}

// Stars: small bright points, each a pixel or two, on black.
bool IsStar(const Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    if (std::max({p[0], p[1], p[2]}) < 60 || IsLamp(p))
        return false;
    for (const auto& [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}}) {
        const uint8_t* q = image.At(x + dx, y + dy);
        if (std::max({q[0], q[1], q[2]}) > 40)
            return false;
    }
    return true;
}

// The mean brightness of a widget's pixels.
double Brightness(const Image& image, const WidgetRect& r) {
    double sum = 0;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            sum += image.At(x, y)[0] + image.At(x, y)[1] + image.At(x, y)[2];
    return sum / double((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1));
}

} // namespace

TEST(StationLaunch, TheWayOutShowsTimeIsHeldWithAReasonAndThrustMoves) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("launch", std::string(HudTextProbeModule) + LaunchModule, ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    ASSERT_TRUE(ClickWidget(display, run, "Launch")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Launch: undocked from Ares Highport", 0)) << log();

    // Two game seconds out, from the cockpit on the bay's pad: the lights
    // that frame the exit ahead, and stars through its opening doors.
    ASSERT_TRUE(WaitForLogText(run, "Launch: two seconds out", 0)) << log();
    const Image view = Screenshot(display, run);
    ASSERT_EQ(view.width, 960) << IMG_GetError();
    // Stars are looked for straight ahead, clear of the HUD's text and the
    // radar.
    int lamps = 0, stars = 0;
    for (int y = 3; y < view.height - 3; ++y)
        for (int x = 3; x < view.width - 3; ++x) {
            lamps += IsLamp(view.At(x, y));
            const bool ahead = x > view.width * 0.35 && x < view.width * 0.65 && y > view.height * 0.05 &&
                               y < view.height * 0.55;
            stars += ahead && IsStar(view, x, y);
        }
    EXPECT_GT(lamps, 500) << "the exit's lights";
    EXPECT_GT(stars, 20) << "stars through the exit";

    // 10x so near the station: the game stays at 1x, its button is the one
    // pressed, and the HUD says why.
    const size_t asked = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "10x##time")) << log();
    EXPECT_TRUE(
        WaitForLogText(run, "HUD text: Cannot speed up time: too close to Ares Highport", asked, Due{0, 20}))
        << log();
    const std::optional<WidgetRect> one = WaitForWidget(run, "1x##time");
    const std::optional<WidgetRect> ten = WaitForWidget(run, "10x##time");
    ASSERT_TRUE(one && ten) << log();
    const Image held = Screenshot(display, run);
    ASSERT_EQ(held.width, 960) << IMG_GetError();
    EXPECT_GT(Brightness(held, *one), Brightness(held, *ten) + 60) << "1x is shown pressed, 10x not";

    // The first press of thrust forward: the ship speeds up out of the bay,
    // once the program has taken the key.
    const size_t pressed = LogSize(run);
    ASSERT_EQ(InWindow(display, run, {"keydown", "w"}), 0);
    ASSERT_TRUE(WaitForLogText(run, "Probe: key w down", pressed)) << log();
    const size_t taken = LogSize(run);
    EXPECT_TRUE(WaitUntil(
        run, "the ship faster than 10 m/s", [&] { return ReportedSpeed(run, taken) > 10; }, Due{3, 0}, taken))
        << log();
    ASSERT_EQ(InWindow(display, run, {"keyup", "w"}), 0);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}
