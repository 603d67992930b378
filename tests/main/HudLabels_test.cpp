// What the HUD and the sector map name for a player in the running program,
// read off their drawing by a mod's module and off screenshots: in a crowd
// of ships seen from inside the ship and from outside, every ring named,
// each name paired with its ring (beside it or joined by a line that
// crosses no ring, line or name); the HUD's text over what the markers
// draw; five containers of five goods close together under one ring; the
// combat target's arrow pointing its way with its name behind it, clear of
// the radar when the target lies below or behind; a hit notice of a bolt or
// a missile that names the shooter after it is gone; and star names on the
// sector map that no star's dot covers.

#include "HudMarkCheck.h"
#include "HudPhobosSteps.h"
#include "HudTextProbe.h"
#include "OutsideArrow.h"
#include "PngImage.h"
#include "ProgramRun.h"
#include "ProgramScreenshot.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Docked at Ares Highport at the start: the ship launches ("Launching"),
// and 20 frames after it flies on its own ("Out of Ares Highport") shows the arrow from
// outside, then the game quits.
const char* const AresSteps = R"(
local state, frames = 'docked', 0
Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	local handlers = Engine.cvgui.handlers
	local game = handlers.game
	handlers.game = function(dt)
		game(dt)
		if state == 'docked' and player:GetFlightState() == 'DOCKED' then
			player:Undock()
			print('Launching')
			state = 'launching'
		elseif state == 'launching' and player:GetFlightState() == 'FLYING' then
			frames = frames + 1
			if frames == 20 then
				print('Out of Ares Highport')
				state = 'outside'
			end
		elseif state == 'outside' and outsideArrow.Step(player) then
			Engine.Quit()
			state = 'done'
		end
	end
end)
)";

// A star's dot on the map: the box round a patch of bright pixels in a
// screenshot of the map without names, corners included.
struct Dot {
    int x0, y0, x1, y1;
};

// The dots right of x = `left` (the map's panel is left of it): patches of
// pixels bright in some colour, at most 40 px across and filling at least
// a third of their box, which lines are not.
std::vector<Dot> Dots(const Image& image, int left) {
    const auto bright = [&image](int x, int y) {
        const uint8_t* p = image.At(x, y);
        return std::max({p[0], p[1], p[2]}) >= 150;
    };
    std::vector<bool> seen(size_t(image.width) * image.height, false);
    std::vector<Dot> dots;
    for (int y = 0; y < image.height; ++y)
        for (int x = left; x < image.width; ++x) {
            if (seen[size_t(y) * image.width + x] || !bright(x, y))
                continue;
            Dot dot{x, y, x, y};
            int area = 0;
            std::vector<std::pair<int, int>> open = {{x, y}};
            seen[size_t(y) * image.width + x] = true;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                ++area;
                dot = {std::min(dot.x0, px), std::min(dot.y0, py), std::max(dot.x1, px),
                       std::max(dot.y1, py)};
                for (const auto& [nx, ny] :
                     {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (nx < left || ny < 0 || nx >= image.width || ny >= image.height ||
                        seen[size_t(ny) * image.width + nx] || !bright(nx, ny))
                        continue;
                    seen[size_t(ny) * image.width + nx] = true;
                    open.push_back({nx, ny});
                }
            }
            const int w = dot.x1 - dot.x0 + 1, h = dot.y1 - dot.y0 + 1;
            if (w <= 40 && h <= 40 && area >= 4 && 3 * area >= w * h)
                dots.push_back(dot);
        }
    return dots;
}

// Whether the pixel changed between the map without names and with them: a
// name's pixel.
bool NamePixel(const Image& bare, const Image& named, int x, int y) {
    const uint8_t *a = bare.At(x, y), *b = named.At(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
}

// The radar of a 960x600 window: 260 x 180 px, centred, 10 px over the
// bottom edge.
constexpr int kRadarX0 = 350, kRadarY0 = 410, kRadarX1 = 610, kRadarY1 = 590;

bool MeetsRadar(int x0, int y0, int x1, int y1) {
    return x0 < kRadarX1 && kRadarX0 < x1 && y0 < kRadarY1 && kRadarY0 < y1;
}

// How far the point lies from the box (0 inside it).
double BoxDistance(int x, int y, int x0, int y0, int x1, int y1) {
    const int dx = std::max({x0 - x, 0, x - x1}), dy = std::max({y0 - y, 0, y - y1});
    return std::sqrt(double(dx * dx + dy * dy));
}

// The groups reported in a line "<text>: at most N groups".
int GroupsReported(const std::string& log, const std::string& text) {
    const size_t at = log.find(text + ": at most ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + text.size() + 10);
}

// The numbers after `line` in the log, read with the format; false when the
// line is not there or holds fewer.
template <typename... Numbers>
bool Reported(const std::string& log, const std::string& line, const char* format, Numbers*... numbers) {
    const size_t at = log.find(line);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at + line.size(), format, numbers...) == int(sizeof...(numbers));
}

// Pixels of the HUD's text (light in every colour) and of the red painted
// under it (dimmed by the text's backing), inside the rectangle.
struct Painted {
    int text = 0, red = 0;
};
Painted CountPainted(const Image& image, int x0, int y0, int x1, int y1) {
    Painted counted;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const uint8_t* p = image.At(x, y);
            counted.text += p[0] > 150 && p[1] > 150 && p[2] > 150;
            counted.red += p[0] > 60 && p[1] < 30 && p[2] < 30;
        }
    return counted;
}

// From outside the ship, a target right of it, and right of it and behind,
// reported past `from` (OutsideArrow.h): the arrow points the way the
// target lies in the frame judged, which under load may have moved from
// where it was picked. The camera looks along the ship from behind it, so
// the target at (x, y, z) in the ship's axes lies (x, -y) on the screen from
// its middle, whether in front of the camera or behind it: the arrow's base
// to tip within 10 degrees of that way, its tip on that side of the
// middle. Moves `from` past the last report.
void AssertOutsideArrowsPointRight(const ProgramRun& run, size_t& from) {
    for (const std::string which : {"right", "right behind"}) {
        SCOPED_TRACE(which);
        const std::string line = "Arrow outside " + which + ": ";
        ASSERT_TRUE(WaitForLogText(run, line, from, Due{.frames = 40})) << run.Report();
        const std::string log = run.UserFile("output.txt");
        from = log.find(line, from);
        SCOPED_TRACE(log.substr(from, log.find('\n', from) - from));
        int tx = 0, ty = 0, bx = 0, by = 0;
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + from + line.size(),
                              "tip %d %d base %d %d, target in the ship's axes %lf %lf", &tx, &ty, &bx, &by,
                              &x, &y),
                  6);
        const double way = std::atan2(-y, x);
        const double pointed = std::atan2(ty - by, tx - bx);
        const double off = std::abs(std::remainder(pointed - way, 2 * M_PI));
        ASSERT_LT(off, 10 * M_PI / 180);
        const double cx = tx - 480.0, cy = ty - 300.0;
        ASSERT_GT(cx * std::cos(way) + cy * std::sin(way), 0.5 * std::hypot(cx, cy));
    }
}

// Each state is waited for where it is due, counted in the game's frames
// and time from the one before; the test's checks and the module's end the
// test at their first fault, while the program runs.
TEST(HudLabels, RingsArrowHitNoticeAndSectorMapNamesAtPhobos) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("hudlabels",
                              StartInOrbitModule("Phobos") + HudTextProbeModule + HudMarkCheckModule +
                                  OutsideArrowModule + PhobosSteps,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const JudgedMarksOnFailure judged(run);
    const auto log = [&run] { return run.UserFile("output.txt"); };
    // Waits for the text from where the last wait ended.
    size_t from = 0;
    const auto next = [&](const std::string& text, const Due& due) {
        const size_t start = from;
        if (!WaitForLogText(run, text, start, due))
            return false;
        from = log().find(text, start);
        return true;
    };

    // A crowd of 31 ships of long names in view, every ring named, each name
    // beside its ring or joined to it by a line that crosses no ring, line or
    // name, from inside the ship and from outside.
    ASSERT_TRUE(next("Crowd in view", {.frames = 30})) << run.Report();
    ASSERT_TRUE(next("Crowd checked from inside", {.frames = 40})) << run.Report();
    ASSERT_GE(GroupsReported(log(), "Crowd checked from inside"), 8) << log();
    ASSERT_TRUE(next("Crowd checked from outside", {.frames = 40})) << run.Report();

    // The HUD's text over what the markers draw: the markers' window painted
    // red under each of the HUD's windows (the text, the time buttons, the
    // comms log's lines), the text shows through.
    const size_t outside = from;
    ASSERT_TRUE(next("HUD text shown", {.frames = 30})) << run.Report();
    const Image painted = Screenshot(display, run);
    ASSERT_GT(painted.width, 0) << run.Report();
    const std::string shown = log();
    int windows = 0;
    for (size_t at = shown.find("HUD text at ", outside); at < from;
         at = shown.find("HUD text at ", at + 1)) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(shown.c_str() + at, "HUD text at %d %d %d %d", &x0, &y0, &x1, &y1), 4);
        SCOPED_TRACE(shown.substr(at, shown.find('\n', at) - at));
        const Painted counted = CountPainted(painted, x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        ASSERT_GT(counted.red, (x1 - x0) * (y1 - y0) / 10);
        ASSERT_GT(counted.text, 50);
        ++windows;
    }
    ASSERT_GE(windows, 3);
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();

    // Five containers of five goods close together: one ring, named by one
    // of them and the count of the others, in the marks of the frame judged
    // (the HUD text probe logs a label's first count only, and the first
    // frame may find one container not yet under the ring).
    ASSERT_TRUE(next("Containers checked", {.frames = 60})) << run.Report();
    const size_t containersAt = log().rfind("Container carbon_ore at ", from);
    ASSERT_NE(containersAt, std::string::npos);
    const std::string marks = log().substr(containersAt, from - containersAt);
    bool merged = false;
    for (const char* good : {"Carbon ore", "Chemicals", "Computers", "Consumer goods", "Air processors"})
        merged = merged || marks.find(std::string(" ") + good + " +4  ") != std::string::npos;
    ASSERT_TRUE(merged) << marks;

    // The arrow at the right edge with its name behind it, to its left; below
    // or behind, the arrow and its name clear of the radar, the arrow on the
    // bottom half, towards the target.
    for (const std::string which : {"right", "below", "behind"}) {
        SCOPED_TRACE(which);
        const std::string line = "Arrow " + which + ": ";
        ASSERT_TRUE(next(line, {.frames = 30})) << run.Report();
        int tx = 0, ty = 0, lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
        ASSERT_TRUE(Reported(log(), line, "tip %d %d label %d %d %d %d", &tx, &ty, &lx0, &ly0, &lx1, &ly1));
        if (which == "right") {
            ASSERT_GT(tx, 800);
            ASSERT_LT(lx1, tx) << "name at " << lx0 << " " << ly0 << " " << lx1 << " " << ly1;
            // A ring where the name was: the name keeps off it (further than a
            // ring's reach and 8 px), the ring still under where it was.
            const std::string ringLine = "Arrow right over a ring at ";
            ASSERT_TRUE(next(ringLine, {.frames = 30})) << run.Report();
            int rx = 0, ry = 0, mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;
            ASSERT_TRUE(
                Reported(log(), ringLine, "%d %d: label %d %d %d %d", &rx, &ry, &mx0, &my0, &mx1, &my1));
            ASSERT_LT(BoxDistance(rx, ry, lx0, ly0, lx1, ly1), 9) << "ring at " << rx << " " << ry;
            ASSERT_GT(BoxDistance(rx, ry, mx0, my0, mx1, my1), 17)
                << "ring at " << rx << " " << ry << ", name at " << mx0 << " " << my0 << " " << mx1 << " "
                << my1;
            continue;
        }
        ASSERT_GT(ty, 300);
        ASSERT_FALSE(MeetsRadar(tx - 18, ty - 18, tx + 18, ty + 18)) << "arrow at " << tx << " " << ty;
        ASSERT_FALSE(MeetsRadar(lx0, ly0, lx1, ly1))
            << "name at " << lx0 << " " << ly0 << " " << lx1 << " " << ly1;
    }
    ASSERT_NO_FATAL_FAILURE(AssertOutsideArrowsPointRight(run, from));

    // The hit of a bolt or a missile after the courier that fired it
    // exploded names it.
    for (const auto& [line, due] : {std::pair{"Hits: hit after its firer was gone", 150.0},
                                    std::pair{"Hits: missile hit after its launcher was gone", 40.0}}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(next(line, {.gameSeconds = due})) << run.Report();
        ASSERT_TRUE(next("HUD text: Hit", {.frames = 30})) << run.Report();
        ASSERT_EQ(log().compare(from, 24, "HUD text: Hit by Courier"), 0) << log().substr(from, 40);
    }
    ASSERT_TRUE(next("Marks checked: ", {.frames = 30})) << run.Report();
    int labels = 0, lines = 0;
    ASSERT_TRUE(Reported(log(), "Marks checked: ", "%d labels, %d lines", &labels, &lines));
    // The checks ran on the crowd's 20 frames, of 8 groups or more each, in
    // frames that came fast or slow: how many names found room beside their
    // rings, needed a line or joined others' rings varies with where the
    // ships lay, and a crowd with every name beside its ring is as correct.
    ASSERT_GT(labels, 100);

    // The sector map without its names and with them, a key pressed to show
    // them and then to end the game.
    ASSERT_TRUE(next("Map names hidden", {.frames = 1100})) << run.Report();
    const Image bare = Screenshot(display, run);
    const size_t pressed = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    ASSERT_TRUE(WaitForLogText(run, "Map names shown", pressed, Due{.frames = 30})) << run.Report();
    const Image named = Screenshot(display, run);
    int mouseX = 0, mouseY = 0;
    ASSERT_TRUE(ReportedAt(run, "Map names shown, mouse", &mouseX, &mouseY));
    ASSERT_TRUE(PressKey(display, run, "KP_Divide")) << run.Report();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(log().find(TestFailureLine), std::string::npos) << log();

    // Star names shown on the sector map, no star's dot over one: no pixel
    // inside a dot's box (but its edge) changes when the names show.
    ASSERT_EQ(bare.width, named.width);
    ASSERT_EQ(bare.height, named.height);
    constexpr int panelRight = 340;
    long names = 0;
    for (int y = 0; y < named.height; ++y)
        for (int x = panelRight; x < named.width; ++x)
            names += NamePixel(bare, named, x, y);
    EXPECT_GT(names, 3000);
    const std::vector<Dot> dots = Dots(bare, panelRight);
    EXPECT_GT(dots.size(), 20u);
    for (const Dot& dot : dots) {
        // A star the mouse is on (or on its name) is highlighted over its dot.
        if (std::abs((dot.x0 + dot.x1) / 2 - mouseX) < 40 && std::abs((dot.y0 + dot.y1) / 2 - mouseY) < 40)
            continue;
        int covered = 0;
        for (int y = dot.y0 + 1; y < dot.y1; ++y)
            for (int x = dot.x0 + 1; x < dot.x1; ++x)
                covered += NamePixel(bare, named, x, y);
        EXPECT_EQ(covered, 0) << "a name at the dot " << dot.x0 << " " << dot.y0 << " " << dot.x1 << " "
                              << dot.y1;
    }
}

// Leaving Ares Highport, whose ships fly in the station's frame: from
// outside the ship, the combat arrow points the way to the target.
TEST(HudLabels, TheArrowFromOutsidePointsAtTheTargetLeavingAresHighport) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const TestUserFolder home("hudares", StartInOrbitModule("Ares Highport") + OutsideArrowModule + AresSteps,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const JudgedMarksOnFailure judged(run);
    ASSERT_TRUE(WaitForLogText(run, "Launching", 0, Due{.frames = 30})) << run.Report();
    const size_t launched = run.UserFile("output.txt").find("Launching");
    ASSERT_TRUE(WaitForLogText(run, "Out of Ares Highport", launched, Due{.gameSeconds = 120}))
        << run.Report();
    size_t from = run.UserFile("output.txt").find("Out of Ares Highport");
    ASSERT_NO_FATAL_FAILURE(AssertOutsideArrowsPointRight(run, from));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.UserFile("output.txt").find(TestFailureLine), std::string::npos) << run.Report();
}

} // namespace
