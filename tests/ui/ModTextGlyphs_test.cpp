// The characters a mod brings into a text the game keeps and draws (a comms
// line) are asked for as the mod's, within the atlas's budget for mods,
// although the game's own script draws the text; the game's own characters
// in the same text stay the game's.

#include "UiLuaTest.h"
#include "lua/LuaRun.h"
#include "ui/ImGuiCompat.h"

#include <algorithm>
#include <vector>

namespace {

bool Holds(const std::vector<ImWchar>& glyphs, ImWchar c) {
    return std::find(glyphs.begin(), glyphs.end(), c) != glyphs.end();
}

} // namespace

class ModTextGlyphsTest : public UiLuaTest {};

TEST_F(ModTextGlyphsTest, AModsCharactersDrawnByTheGameAreAskedForAsTheMods) {
    // The game keeps the lines queued to it, as the comms log does.
    ASSERT_EQ(Run("ui = require 'CvGui' lines = {} "
                  "require('Event').Register('onLine', function(text) lines[#lines + 1] = text end)"),
              "");
    ASSERT_EQ(Run("require('Event').Queue('onLine', 'mod: \xd0\x96')", false), ""); // U+0416
    ASSERT_EQ(Run("require('Event')._Emit()"), "");

    ImGui::NewFrame();
    ImGui::Begin("lines");
    ImFont* font = ImGui::GetFont();
    CvGui::Compat::TakeMissingGlyphs(font, CvGui::Compat::GlyphAsker::Game);
    CvGui::Compat::TakeMissingGlyphs(font, CvGui::Compat::GlyphAsker::Mod);
    // The game's HUD draws the line beside a character of its own (U+0472).
    EXPECT_EQ(Run("ui.Text(lines[1] .. ' \xd1\xb2')"), "");
    const std::vector<ImWchar> game = CvGui::Compat::TakeMissingGlyphs(font, CvGui::Compat::GlyphAsker::Game);
    const std::vector<ImWchar> mod = CvGui::Compat::TakeMissingGlyphs(font, CvGui::Compat::GlyphAsker::Mod);
    ImGui::End();
    ImGui::EndFrame();
    EXPECT_TRUE(Holds(mod, 0x416));
    EXPECT_FALSE(Holds(game, 0x416));
    EXPECT_TRUE(Holds(game, 0x472));
    EXPECT_FALSE(Holds(mod, 0x472));
}
