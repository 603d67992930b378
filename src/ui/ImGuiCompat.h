#pragma once

// What this UI needs of Dear ImGui beyond the 1.86 release it is built on,
// written on 1.86's public and internal API.

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace CvGui::Compat {

// Who drew a text: the game itself (the engine and the game's scripts), or a
// mod, whose characters the font atlas takes only within its budget.
enum class GlyphAsker { Game, Mod };

// ImGui's fonts do not record the characters text asked them for and they
// lacked; text drawn by the UI passes through here so that the next frame can
// add them to the font.
// A character the game asks for that a mod brought (modCharacter answers
// true) is listed as the mod's.
void NoteMissingGlyphs(ImFont* font, const char* text, const char* textEnd = nullptr,
                       GlyphAsker asker = GlyphAsker::Game, bool (*modCharacter)(unsigned) = nullptr);
// The characters of a font recorded for the asker, in the order first met;
// the list is emptied.
std::vector<ImWchar> TakeMissingGlyphs(ImFont* font, GlyphAsker asker = GlyphAsker::Game);
// Whether either asker's list of the font holds a character.
bool HasMissingGlyphs(ImFont* font);
// Forgets every record (the atlas was rebuilt and its fonts replaced).
void ForgetMissingGlyphs();

} // namespace CvGui::Compat
