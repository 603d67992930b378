#pragma once

#include "core/RefCounted.h"
#include "core/Vector2.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Graphics {
class Texture;
class VertexArray;
} // namespace Graphics

namespace Text {

// A signed-distance-field font: the glyph table of a bitmap-font descriptor
// file and the glyph sheet it describes. Immutable once made; shared by the
// labels of every model a loader makes. The sheet texture is not owned (the
// renderer's texture cache keeps it).
class DistanceFieldFont : public RefCounted {
public:
    // Quad sizes and offsets are in units of the font size.
    struct Glyph {
        float u, v;         // top-left texture coordinate
        float uSize, vSize; // size in texture coordinates
        float width, height;
        float xOffset;
        float yOffset; // of the glyph's bottom above the line's bottom
        float xAdvance;
    };

    // Reads the descriptor from the game data. A missing file, or one that
    // gives no usable font size, sheet size or line height, is logged as an
    // Error and leaves the font without glyphs: it draws nothing.
    DistanceFieldFont(const std::string& definitionFile, Graphics::Texture* texture);
    // Parses descriptor text directly; `name` is used in messages.
    DistanceFieldFont(std::string_view definition, const std::string& name, Graphics::Texture* texture);

    // Appends the text's quads (position, normal, uv0; six vertices each),
    // then moves every vertex of the array by half the text's extent, so the
    // block is centred. A line feed starts a new line one unit lower at x 0;
    // bytes without a glyph are skipped.
    void GetGeometry(Graphics::VertexArray& va, const std::string& text, const vector2f& offset) const;

    Graphics::Texture* GetTexture() const { return m_texture; }
    const Glyph* GetGlyph(uint32_t id) const;
    size_t GetNumGlyphs() const { return m_glyphs.size(); }
    float GetSheetWidth() const { return m_sheetWidth; }
    float GetSheetHeight() const { return m_sheetHeight; }
    float GetLineHeight() const { return m_lineHeight; }
    float GetFontSize() const { return m_fontSize; }

private:
    void Parse(std::string_view definition, const std::string& name);

    Graphics::Texture* m_texture;
    std::map<uint32_t, Glyph> m_glyphs;
    float m_sheetWidth = 0.0f;
    float m_sheetHeight = 0.0f;
    float m_lineHeight = 0.0f;
    float m_fontSize = 0.0f;
};

} // namespace Text
