// A mod that, in a window of its own and under pcall, pushes a clip
// rectangle of NaN and infinite corners and begins a table in it, balanced:
// the push is refused at the mod's line before ImGui sees it, and the menu
// goes on drawing frame after frame until the mod quits the game.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const char* const kClipRectModule = R"(local Engine = require 'Engine'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers
local menu = handlers.mainMenu
local frames = 0
handlers.mainMenu = function(...)
	menu(...)
	frames = frames + 1
	if ui.Begin('clipper') then
		local ok, err = pcall(function()
			ui.PushClipRect(Vector2(0/0, 0), Vector2(1/0, 1/0), true)
			if ui.BeginTable('tb', 3) then ui.EndTable() end
			ui.PopClipRect()
		end)
		if frames == 1 then print('Clip: ' .. (ok and 'taken' or tostring(err))) end
	end
	ui.End()
	if frames == 30 then
		print('Clip: thirty frames drawn')
		Engine.Quit()
	end
end
)";

// The 1-based number of the module's line that holds the text.
std::string ClipLine(const std::string& module, const std::string& text) {
    const size_t at = module.find(text);
    return at == std::string::npos
               ? "?"
               : std::to_string(1 + std::count(module.begin(), module.begin() + at, '\n'));
}

} // namespace

TEST(ModClipRect, AClipRectangleOfNaNIsRefusedAtTheModsLineAndTheMenuDrawsOn) {
    const std::string module = kClipRectModule;
    const TestUserFolder home("clip", module);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 0) << run.Report();
    EXPECT_EQ(run.Stderr(), "");
    const std::string log = run.UserFile("output.txt");
    const std::string expected = "modules/clip.lua:" + ClipLine(module, "ui.PushClipRect(") +
                                 ": bad argument #1 to 'PushClipRect' (Vector2 within +-1e8 expected, got (";
    const std::string refusal = LogTextAfter(log, "Clip: ");
    EXPECT_EQ(refusal.rfind(expected, 0), 0u) << refusal << "\n" << expected;
    EXPECT_NE(log.find("Clip: thirty frames drawn"), std::string::npos) << log;
}
