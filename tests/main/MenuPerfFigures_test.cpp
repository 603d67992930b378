// The performance window over the main menu: its frames a second and its
// interface time are those of the menu's own frames, as in a game.

#include "ProgramScreenshot.h"
#include "WindowText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Opens the performance window on the main menu and reports, every frame,
// the last of its tabs (the Performance tab: the game's tab shows only in a
// game) and the window; after the second click the scripts' part of each
// frame of the interface takes a second and a half more.
const char* const MenuPerfModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers
local frames, clicks = 0, 0
Event.Register('onEnterMainMenu', function()
	Engine.SetShowDebugInfo(true)
	handlers['debug-tabs'] = function()
		frames = frames + 1
		if ui.IsMouseReleased(0) then clicks = clicks + 1 end
		if clicks >= 2 then
			local done = Engine.ticks + 1500
			while Engine.ticks < done do end
		end
		local min, max = ui.GetItemRect()
		local pos, size = ui.GetWindowPos(), ui.GetWindowSize()
		print(string.format('Perf: frame %d clicks %d tab %d %d %d %d window %d %d %d %d', frames, clicks,
			math.floor(min.x), math.floor(min.y), math.floor(max.x), math.floor(max.y), math.floor(pos.x),
			math.floor(pos.y), math.floor(pos.x + size.x), math.floor(pos.y + size.y)))
	end
end)
)";

struct PerfReport {
    int frame = -1, clicks = 0;
    WidgetRect tab, window;
};

// The module's last report.
PerfReport LastReport(const ProgramRun& run) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Perf: frame ");
    PerfReport r;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at, "Perf: frame %d clicks %d tab %d %d %d %d window %d %d %d %d", &r.frame,
                    &r.clicks, &r.tab.x0, &r.tab.y0, &r.tab.x1, &r.tab.y1, &r.window.x0, &r.window.y0,
                    &r.window.x1, &r.window.y1) != 10)
        return {};
    return r;
}

// Waits until the module has reported `frames` more frames after `after`
// with at least `clicks` clicks.
bool WaitForFrames(const ProgramRun& run, const std::string& what, int after, int frames, int clicks) {
    return WaitUntil(run, what, [&] {
        const PerfReport r = LastReport(run);
        return r.clicks >= clicks && r.frame >= after + frames;
    });
}

// How many pixels of a line of text differ between two images.
int TextChange(const Image& a, const Image& b, int x0, int x1, const TextBand& band) {
    int changed = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = x0; x < x1; ++x)
            changed += IsText(a.At(x, y)) != IsText(b.At(x, y));
    return changed;
}

} // namespace

TEST(MenuPerfFigures, FramesASecondAndInterfaceTimeFollowTheMenusFrames) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("menuperf", MenuPerfModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForFrames(run, "the performance window", 0, 2, 0)) << log();

    // The Performance tab, then the pointer away from its tooltip.
    const PerfReport shown = LastReport(run);
    ASSERT_EQ(Click(display, run, (shown.tab.x0 + shown.tab.x1) / 2, (shown.tab.y0 + shown.tab.y1) / 2), 0);
    ASSERT_EQ(InWindow(display, run, {"mousemove", "--window", "%1", "5", "5"}), 0);
    ASSERT_TRUE(WaitForFrames(run, "frames on the Performance tab", LastReport(run).frame, 3, 1)) << log();
    const Image quick = Screenshot(display, run);
    ASSERT_EQ(quick.width, 960) << IMG_GetError();

    // A click on the window's text: the interface's frames take longer.
    const WidgetRect w = shown.window;
    ASSERT_EQ(Click(display, run, w.x0 + 20, w.y1 - 12), 0);
    ASSERT_TRUE(WaitForFrames(run, "slow frames", LastReport(run).frame, 3, 2)) << log();
    const Image slow = Screenshot(display, run);
    ASSERT_EQ(slow.width, 960) << IMG_GetError();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    // The tab's lines: "Frame Stats", "Average FPS: ...", the frame graph's
    // two, "Average UPS: ...", the update graph's two, "CvGui Time: ...".
    const int x0 = w.x0 + 8, x1 = w.x1 - 24;
    const std::vector<TextBand> lines = TextBands(quick, x0, x1, shown.tab.y1 + 4, w.y1 - 4);
    std::string changes; // each line's top and changed pixels, for a failure's message
    for (const TextBand& line : lines)
        changes +=
            std::to_string(line.top) + ":" + std::to_string(TextChange(quick, slow, x0, x1, line)) + " ";
    ASSERT_GE(lines.size(), 8u) << changes;
    EXPECT_GT(TextChange(quick, slow, x0, x1, lines[1]), 10) << "frames a second; lines " << changes;
    EXPECT_GT(TextChange(quick, slow, x0, x1, lines[7]), 10) << "the interface's time; lines " << changes;
    // No physics in the menu: its figure stays as it was.
    EXPECT_LT(TextChange(quick, slow, x0, x1, lines[4]), 5) << "physics steps a second; lines " << changes;
}
