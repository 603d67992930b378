#include "ui/ImGuiCompat.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace CvGui::Compat {

namespace {
// Main thread only, like every ImGui call.
std::map<ImFont*, std::vector<ImWchar>> missingGlyphs;
} // namespace

void NoteMissingGlyphs(ImFont* font, const char* text, const char* textEnd) {
    if (!font || !text)
        return;
    if (!textEnd)
        textEnd = text + std::strlen(text);
    while (text < textEnd) {
        unsigned int c = 0;
        text += ImTextCharFromUtf8(&c, text, textEnd);
        if (c == 0 || c > IM_UNICODE_CODEPOINT_MAX || c == '\n' || c == '\r')
            continue;
        if (font->FindGlyphNoFallback(ImWchar(c)))
            continue;
        std::vector<ImWchar>& list = missingGlyphs[font];
        if (std::find(list.begin(), list.end(), ImWchar(c)) == list.end())
            list.push_back(ImWchar(c));
    }
}

std::vector<ImWchar> TakeMissingGlyphs(ImFont* font) {
    auto it = missingGlyphs.find(font);
    if (it == missingGlyphs.end())
        return {};
    std::vector<ImWchar> glyphs = std::move(it->second);
    missingGlyphs.erase(it);
    return glyphs;
}

bool HasMissingGlyphs(ImFont* font) {
    auto it = missingGlyphs.find(font);
    return it != missingGlyphs.end() && !it->second.empty();
}

void ForgetMissingGlyphs() {
    missingGlyphs.clear();
}

} // namespace CvGui::Compat
