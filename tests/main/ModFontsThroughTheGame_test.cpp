// What a mod asks of the font atlas through the game's own scripts stays
// within the atlas's budget for mods: the UI instance's PushFont, handed to
// the game's event queue, which calls it for the mod at every eighth size
// from 128 to 512 (49 sizes) with no line of the mod's on the way.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every size is queued as an event whose handler is pcall, which the game's
// queue calls with the mod's PushFont and arguments (outside a window
// PushFont asks for the size, then raises). An event of the mod's own,
// queued after them, tells the frame all were delivered; from the next
// frame on the mod's own handler asks for the 512 size, and tells its
// height once a font serves it.
const char* const FontsHandedToTheGameModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local ui = require 'CvGui'
local gui = Engine.cvgui
local menu = gui.handlers.mainMenu
local frames, delivered = 0, nil
Event.Register('onModFonts', pcall)
for size = 128, 512, 8 do Event.Queue('onModFonts', gui.PushFont, gui, 'corvillium', size) end
Event.Register('onModFontsAsked', function() delivered = frames end)
Event.Queue('onModFontsAsked')
gui.handlers.mainMenu = function(...)
	menu(...)
	frames = frames + 1
	if not delivered or frames <= delivered then return end
	if frames > delivered + 30 then
		print('Test failure: no font served the 512 size')
		Engine.Quit()
	end
	ui.SetNextWindowPos(Vector2(0, 0), 'Always')
	if ui.Begin('fonts', { 'NoTitleBar', 'NoBackground', 'NoInputs', 'AlwaysAutoResize' }) then
		if gui:PushFont('corvillium', 512) then
			print(string.format('Fonts: 512 served with lines %d high', ui.CalcTextSize('M').y))
			ui.PopFont()
			delivered = math.huge
		end
	end
	ui.End()
end
)";

} // namespace

TEST(ModFontsThroughTheGame, PushFontTheEventQueueCallsForAModBuildsWithinTheBudget) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("fontsqueued", FontsHandedToTheGameModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "Fonts: 512 served with lines ", 0)) << run.Report();
    // A size of the budget for mods serves it, as when the mod asks itself
    // (ModFontSizes): far below what 512 pixels would take.
    const int height = std::stoi(LogTextAfter(run.UserFile("output.txt"), "Fonts: 512 served with lines "));
    EXPECT_GT(height, 100);
    EXPECT_LT(height, 400);

    // The menu is still drawn, and no texture was refused for its size.
    ASSERT_TRUE(ClickWidget(display, run, "Quit")) << run.Report();
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("refused"), std::string::npos) << run.Stderr();
}
