#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace CvGui {

// One face of a font definition: a TrueType file, or an SVG sheet of icons
// whose cells become glyphs from firstCodePoint on.
struct CvFontFace {
    std::string fontFile;
    float scale = 1.0f;
    std::string svgFile;
    int rows = 0;
    int columns = 0;
    uint16_t firstCodePoint = 0;
    uint16_t lastCodePoint = 0;

    bool IsIconFace() const { return !svgFile.empty(); }
    ImFont* AddFontFile(float pixelSize, ImFontConfig* config, const ImWchar* ranges) const;
};

struct CvFontDefinition {
    std::string name;
    std::vector<CvFontFace> faces;
    bool loadDefaultRange = true;
};

// Pixels of one SVG sheet at one size: RGBA, rows top to bottom.
struct SVGImage {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
};

// A font family at one pixel size; its glyph ranges grow as text asks for them.
class CvFont {
public:
    struct IconGlyphSet {
        ImFont* font = nullptr;
        const CvFontFace* face = nullptr;
        std::vector<int> rectIds;
        const SVGImage* image = nullptr;
    };

    CvFont(const CvFontDefinition* definition, int pixelSize)
        : definition(definition), pixelSize(pixelSize) {}

    // Adds (c, c) unless a range covers c; true when added.
    bool AddGlyph(uint16_t codePoint);
    void Dump(bool withFaces) const;

    // The atlas pixels the font takes at most once baked, and those one more
    // glyph adds: the code points of its ranges (ImGui's default range
    // included when the definition loads it) times the square each takes.
    // A bound, not a measure: code points a face lacks count too.
    double AtlasPixels() const;
    double GlyphPixels() const;

    const CvFontDefinition* definition;
    int pixelSize;
    std::vector<std::pair<uint16_t, uint16_t>> glyphRanges;
    std::vector<IconGlyphSet> iconGlyphSets;

private:
    // The code points of the ranges (each a pair (c, c)), marked for
    // AddGlyph, and how many lie outside ImGui's default range.
    std::vector<bool> m_covered = std::vector<bool>(size_t(0x10000));
    int m_glyphsBeyondDefault = 0;
};

// Adds one custom-rectangle glyph per requested code point of the face to the
// font last added to the atlas; returns that font.
ImFont* AddIconGlyphs(const CvFontFace& face, float pixelSize, const ImWchar* ranges, const SVGImage& image,
                      std::vector<int>& rectIds);

// Logs a definition the way the start-up lists the fonts found on disk.
void DumpFontDefinition(const CvFontDefinition& definition);

} // namespace CvGui
