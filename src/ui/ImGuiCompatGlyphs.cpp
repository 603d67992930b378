/*
 * Records the characters that drawn text asked a font for and the font lacked, kept apart by font
 * and asker until they are collected. Noting creates a list on the first miss, and taking hands
 * the list over and erases it. The fonts' addresses are the keys, so records must be forgotten
 * once the atlas replaces its fonts.
 */
#include "ui/ImGuiCompat.h"

#include <imgui_internal.h>

#include <cstring>
#include <map>
#include <utility>

namespace CvGui::Compat {

namespace {

// The characters of one font and asker, in the order first met, and a mark
// per code point for the test of whether one is listed already.
struct MissingList {
    std::vector<ImWchar> glyphs;
    std::vector<bool> listed = std::vector<bool>(size_t(IM_UNICODE_CODEPOINT_MAX) + 1);
};

// Main thread only, like every ImGui call.
std::map<std::pair<ImFont*, GlyphAsker>, MissingList> missingGlyphs;

} // namespace

void NoteMissingGlyphs(ImFont* font, const char* text, const char* textEnd, GlyphAsker asker,
                       bool (*modCharacter)(unsigned)) {
    if (!font || !text)
        return;
    if (!textEnd)
        textEnd = text + std::strlen(text);
    MissingList* lists[2] = {nullptr, nullptr};
    while (text < textEnd) {
        unsigned int c = 0;
        text += ImTextCharFromUtf8(&c, text, textEnd);
        // A NUL and line breaks need no glyph, and the upper bound keeps c a valid index into the
        // list's marks.
        if (c == 0 || c > IM_UNICODE_CODEPOINT_MAX || c == '\n' || c == '\r')
            continue;
        if (font->FindGlyphNoFallback(ImWchar(c)))
            continue;
        // Only the game's text is put to modCharacter; a mod's text stays the mod's.
        const GlyphAsker by =
            asker == GlyphAsker::Game && modCharacter && modCharacter(c) ? GlyphAsker::Mod : asker;
        // Looks the list up in the map at most once per asker and call; the pointer stays good
        // because a std::map does not move its elements on insertion.
        MissingList*& list = lists[by == GlyphAsker::Mod];
        if (!list)
            list = &missingGlyphs[{font, by}];
        if (!list->listed[c]) {
            list->listed[c] = true;
            list->glyphs.push_back(ImWchar(c));
        }
    }
}

std::vector<ImWchar> TakeMissingGlyphs(ImFont* font, GlyphAsker asker) {
    auto it = missingGlyphs.find({font, asker});
    if (it == missingGlyphs.end())
        return {};
    std::vector<ImWchar> glyphs = std::move(it->second.glyphs);
    missingGlyphs.erase(it);
    return glyphs;
}

bool HasMissingGlyphs(ImFont* font) {
    for (GlyphAsker asker : {GlyphAsker::Game, GlyphAsker::Mod}) {
        auto it = missingGlyphs.find({font, asker});
        if (it != missingGlyphs.end() && !it->second.glyphs.empty())
            return true;
    }
    return false;
}

void ForgetMissingGlyphs() {
    missingGlyphs.clear();
}

} // namespace CvGui::Compat
