// What a mod asks of the font atlas through the game's own scripts stays
// within the atlas's budget for mods: the UI instance's PushFont, handed to
// the game's event queue, which calls it for the mod at every eighth size
// from 128 to 512 (49 sizes) with no line of the mod's on the way; and the
// characters of a mod's comms line, which the game's HUD draws.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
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

// The characters a mod brings, as a Lua function answering their UTF-8
// texts: 2 544 distinct ones, none ASCII, of what the game's font draws
// (Latin, Greek and Cyrillic beyond ASCII, letterlike signs, arrows,
// mathematical signs, boxes, shapes and other symbols).
const char* const ModCharactersFunction = R"(
local function modCharacters()
	local characters = {}
	for _, range in ipairs({ { 0x100, 0x52F }, { 0x1E00, 0x1FFF }, { 0x2100, 0x214F }, { 0x2190, 0x21FF },
			{ 0x2200, 0x22FF }, { 0x2500, 0x26FF } }) do
		for c = range[1], range[2] do
			characters[#characters + 1] = c < 0x800 and string.char(0xC0 + math.floor(c / 64), 0x80 + c % 64)
				or string.char(0xE0 + math.floor(c / 4096), 0x80 + math.floor(c / 64) % 64, 0x80 + c % 64)
		end
	end
	return characters
end
)";

// At the game's start the mod first takes the atlas's budget for mods with
// the game's font at every size it can, the largest first (outside a window
// PushFont asks for the size, then raises), then writes a comms line of its
// characters in an event of its own, which comes after the game's log is
// cleared for the game. None of its functions is on the stack where the
// game draws: the HUD's text is the game's.
const char* const HudGlyphsMod = R"(
local gui = Engine.cvgui
Event.Register('onGameStart', function()
	for size = 512, 1, -1 do pcall(gui.PushFont, gui, 'corvillium', size) end
	Event.Queue('onModLine')
end)
Event.Register('onModLine', function()
	Game.AddCommsLogLine('Mod glyphs: ' .. table.concat(modCharacters()))
end)
)";

// One of the game's own modules in the test's program folder: once the HUD
// drew the mod's line, it writes a line of its own with a character of its
// own (U+0531); five frames after the HUD drew that, it tells how many of
// the mod's characters and whether its own have glyphs in the HUD's font:
// those that have none take the width of the font's stand-in (U+FFFD).
const char* const HudGlyphsGameModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local ui = require 'CvGui'
local handlers = Engine.cvgui.handlers
local ownCharacter = '\xD4\xB1'
local drawn = {}
local text = ui.Text
ui.Text = function(t, ...)
	if type(t) == 'string' and t:find('^Mod glyphs: ') then drawn.mod = true end
	if t == 'Game glyph: ' .. ownCharacter then drawn.game = true end
	return text(t, ...)
end
Event.Register('onGameStart', function()
	local world = handlers.WorldView
	local frames = 0
	handlers.WorldView = function(...)
		world(...)
		if not drawn.mod then return end
		frames = frames + 1
		if frames == 1 then Game.AddCommsLogLine('Game glyph: ' .. ownCharacter) end
		drawn.gameAt = drawn.gameAt or (drawn.game and frames)
		if not drawn.gameAt then
			if frames > 30 then print('Test failure: the HUD did not draw the game\'s line') end
			return
		end
		if frames ~= drawn.gameAt + 5 then return end
		if ui.Begin('glyphs', { 'NoTitleBar', 'NoBackground', 'NoInputs', 'AlwaysAutoResize' }) then
			local standIn = ui.CalcTextSize('\xEF\xBF\xBD').x
			local count, built = 0, 0
			for _, c in ipairs(modCharacters()) do
				count = count + 1
				if ui.CalcTextSize(c).x ~= standIn then built = built + 1 end
			end
			print(string.format('Game: the mod\'s characters with glyphs %d of %d', built, count))
			print('Game: its own character has a glyph ' .. tostring(ui.CalcTextSize(ownCharacter).x ~= standIn))
		end
		ui.End()
	end
end)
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

TEST(ModFontsThroughTheGame, AModsCharactersTheHudDrawsAreBuiltWithinTheBudget) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("hudglyphs", StartInOrbitModule("Mars") + ModCharactersFunction + HudGlyphsMod);
    ASSERT_FALSE(home.Path().empty());
    std::ofstream(home.Path() / ProgramFolderName / "data/modules/hudglyphsgame.lua")
        << ModCharactersFunction << HudGlyphsGameModule;
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(WaitForLogText(run, "Game: its own character has a glyph ", 0)) << run.Report();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");

    // The budget the mod's sizes took leaves room for a few of its
    // characters at most (as the game's, nearly all would have glyphs); the
    // game's own character is built all the same.
    const std::string text = run.UserFile("output.txt");
    const std::string figures = LogTextAfter(text, "Game: the mod's characters with glyphs ");
    int built = -1, count = -1;
    ASSERT_EQ(std::sscanf(figures.c_str(), "%d of %d", &built, &count), 2) << text;
    EXPECT_EQ(count, 2544);
    EXPECT_LT(built, 100) << figures;
    EXPECT_EQ(LogTextAfter(text, "Game: its own character has a glyph "), "true") << text;
}
