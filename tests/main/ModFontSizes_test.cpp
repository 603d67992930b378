// A mod that asks for the game's font at every size from 128 to 512 in every
// frame of the main menu (385 PushFont calls a frame): the font atlas builds
// the sizes its budget for mods holds and serves the rest with the nearest
// size built, the texture is made, and the menu's own text still shows.

#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kFontSizesModule = R"(
local Engine = require 'Engine'
local ui = require 'CvGui'
local gui = Engine.cvgui
local menu = gui.handlers.mainMenu
local frames = 0
gui.handlers.mainMenu = function(...)
	menu(...)
	frames = frames + 1
	ui.SetNextWindowPos(Vector2(0, 0), 'Always')
	if ui.Begin('fonts', { 'NoTitleBar', 'NoBackground', 'NoInputs', 'AlwaysAutoResize' }) then
		for size = 128, 512 do
			if gui:PushFont('corvillium', size) then
				-- The sizes asked for are built at the next frame's start.
				if size == 512 and frames == 10 then
					print(string.format('Fonts: 512 served with lines %d high', ui.CalcTextSize('M').y))
				end
				ui.PopFont()
			end
		end
	end
	ui.End()
end
)";

} // namespace

TEST(ModFontSizes, EverySizeFrom128To512IsServedWithinTheBudgetAndTheMenusTextShows) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("fonts", kFontSizesModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    // Reported at the mod's tenth frame.
    ASSERT_TRUE(WaitForLogText(run, "Fonts: 512 served with lines ", 0)) << run.Report();
    // A size of the budget for mods serves it: far below what 512 pixels
    // would take, far above the menu's own sizes.
    const int height = std::stoi(LogTextAfter(run.UserFile("output.txt"), "Fonts: 512 served with lines "));
    EXPECT_GT(height, 100);
    EXPECT_LT(height, 400);

    // The title and the version still have glyphs in their places, against
    // the sky in the top-left corner (as MainMenu_test judges them).
    const Image shot = Screenshot(display, run);
    ASSERT_EQ(shot.width, 960) << run.Report();
    const uint8_t* background = shot.At(1, 1);
    const int w = shot.width, h = shot.height;
    EXPECT_GT(shot.ShareUnlike(background, w * 3 / 10, h / 5, w * 7 / 10, h / 5 + 40), 0.05);
    EXPECT_GT(shot.ShareUnlike(background, w - 200, h - 30, w - 10, h - 10), 0.02);

    ASSERT_TRUE(ClickWidget(display, run, "Quit")) << run.Report();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("refused"), std::string::npos) << run.Stderr();
}
