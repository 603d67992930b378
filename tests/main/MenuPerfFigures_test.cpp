// The performance window over the main menu: its frames a second and its
// interface time are those of the menu's own frames, as in a game.

#include "ProgramScreenshot.h"
#include "WindowText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Opens the performance window on the main menu and reports, every frame,
// the last of its tabs (the Performance tab: the game's tab shows only in a
// game), the window and the frames' lengths as the program counts them. The
// first click opens the tab; the frames after the second are quick and
// counted with the longest of them; from the third click on, the scripts'
// part of each frame of the interface is six times that longest frame, from
// a second and a half to eight seconds (the scripts' watch stops a call at
// ten). A frame of the program spans at most two of the module's, so quick
// frames show at least 1 / (2 x longest) frames a second and slow ones at
// most 1 / (6 x longest), more than the tenth shown apart; the interface's
// time, a mean over fifteen frames, is under two longest frames for quick
// ones and over 2.4 with six slow ones in it. The cap narrows these margins
// past quick frames of 1.3 s, but the interface takes a small part of a
// quick frame, so they hold to quick frames of several seconds.
const char* const MenuPerfModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers
local frames, clicks, last = 0, 0, nil
local quick = { frames = 0, ms = 0, longest = 0 }
local slowFrames, extra = 0, 0
Event.Register('onEnterMainMenu', function()
	Engine.SetShowDebugInfo(true)
	handlers['debug-tabs'] = function()
		frames = frames + 1
		local now = Engine.ticks
		if clicks >= 2 and extra == 0 then
			quick.frames, quick.ms = quick.frames + 1, quick.ms + now - last
			quick.longest = math.max(quick.longest, now - last)
		end
		last = now
		if ui.IsMouseReleased(0) then
			clicks = clicks + 1
			if clicks == 3 then extra = math.min(8000, math.max(1500, 6 * quick.longest)) end
		end
		if extra > 0 then
			local done = Engine.ticks + extra
			while Engine.ticks < done do end
			slowFrames = slowFrames + 1
		end
		local min, max = ui.GetItemRect()
		local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
		print(string.format('Perf: frame %d clicks %d quick %d %d %d slow %d tab %d %d %d %d window %d %d %d %d',
			frames, clicks, quick.frames, quick.ms, quick.longest, slowFrames, math.floor(min.x),
			math.floor(min.y), math.floor(max.x), math.floor(max.y), math.floor(pos.x), math.floor(pos.y),
			math.floor(pos.x + size.x), math.floor(pos.y + size.y)))
	end
end)
)";

struct PerfReport {
    int frame = -1, clicks = 0;
    // The quick frames since the second click: how many, their milliseconds
    // and the longest; the slow frames since the third.
    int quickFrames = 0, quickMs = 0, longest = 0, slowFrames = 0;
    WidgetRect tab, window;
};

// The module's last report.
PerfReport LastReport(const ProgramRun& run) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Perf: frame ");
    PerfReport r;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at,
                    "Perf: frame %d clicks %d quick %d %d %d slow %d tab %d %d %d %d window %d %d %d %d",
                    &r.frame, &r.clicks, &r.quickFrames, &r.quickMs, &r.longest, &r.slowFrames, &r.tab.x0,
                    &r.tab.y0, &r.tab.x1, &r.tab.y1, &r.window.x0, &r.window.y0, &r.window.x1,
                    &r.window.y1) != 14)
        return {};
    return r;
}

// Waits until the module's last report holds.
bool WaitForReport(const ProgramRun& run, const std::string& what,
                   const std::function<bool(const PerfReport&)>& holds) {
    return WaitUntil(run, what, [&] { return holds(LastReport(run)); });
}

// A corner of the main menu with nothing to click: a click there takes the
// pointer off the window (the program sees a pointer from its clicks, and a
// tab's tooltip would cover the window's first lines).
constexpr int AwayX = 5, AwayY = 5;

// How many pixels of a line of text differ between two images.
int TextChange(const Image& a, const Image& b, int x0, int x1, const TextBand& band) {
    int changed = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = x0; x < x1; ++x)
            changed += IsText(a.At(x, y)) != IsText(b.At(x, y));
    return changed;
}

// Whether two images' lines of text are the same lines: as many, each
// starting on the same row give or take one (a line's edge rows depend on
// its glyphs).
bool SameLines(const std::vector<TextBand>& a, const std::vector<TextBand>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TextBand& x, const TextBand& y) { return std::abs(x.top - y.top) <= 1; });
}

} // namespace

TEST(MenuPerfFigures, FramesASecondAndInterfaceTimeFollowTheMenusFrames) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("menuperf", MenuPerfModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForReport(run, "the performance window", [](const PerfReport& r) {
        return r.frame >= 2;
    })) << log();

    // The Performance tab, then the pointer away from its tooltip.
    const PerfReport shown = LastReport(run);
    ASSERT_EQ(Click(display, run, (shown.tab.x0 + shown.tab.x1) / 2, (shown.tab.y0 + shown.tab.y1) / 2), 0);
    ASSERT_EQ(Click(display, run, AwayX, AwayY), 0);
    // Quick frames until the figures shown are theirs alone: frames a second
    // are figured over a second of frames at least, and the interface's time
    // is the mean of the last fifteen frames.
    ASSERT_TRUE(WaitForReport(run, "quick frames on the Performance tab", [](const PerfReport& r) {
        return r.quickFrames >= 16 && r.quickMs >= 2000 + 4 * r.longest;
    })) << log();
    const Image quick = Screenshot(display, run);
    ASSERT_EQ(quick.width, 960) << IMG_GetError();

    // Slow frames until six are in the interface's mean.
    ASSERT_EQ(Click(display, run, AwayX, AwayY), 0);
    ASSERT_TRUE(WaitForReport(run, "slow frames", [](const PerfReport& r) { return r.slowFrames >= 6; }))
        << log();
    const Image slow = Screenshot(display, run);
    ASSERT_EQ(slow.width, 960) << IMG_GetError();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    // The tab's lines: "Frame Stats", "Average FPS: ...", the frame graph's
    // two, "Average UPS: ...", the update graph's two, "CvGui Time: ...", and
    // on; the same in both images.
    const WidgetRect w = shown.window;
    const int x0 = w.x0 + 8, x1 = w.x1 - 24;
    const std::vector<TextBand> lines = TextBands(quick, x0, x1, shown.tab.y1 + 4, w.y1 - 4);
    std::string changes; // each line's top and changed pixels, for a failure's message
    for (const TextBand& line : lines)
        changes +=
            std::to_string(line.top) + ":" + std::to_string(TextChange(quick, slow, x0, x1, line)) + " ";
    ASSERT_TRUE(SameLines(lines, TextBands(slow, x0, x1, shown.tab.y1 + 4, w.y1 - 4)))
        << "the lines moved; lines " << changes;
    ASSERT_GE(lines.size(), 8u) << changes;
    // Each figure changed by a digit at least.
    EXPECT_GT(TextChange(quick, slow, x0, x1, lines[1]), 4) << "frames a second; lines " << changes;
    EXPECT_GT(TextChange(quick, slow, x0, x1, lines[7]), 4) << "the interface's time; lines " << changes;
    // No physics in the menu: its figure stays as it was.
    EXPECT_LT(TextChange(quick, slow, x0, x1, lines[4]), 5) << "physics steps a second; lines " << changes;
}
