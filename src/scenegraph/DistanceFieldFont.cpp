/*
 * Turns a text descriptor into a glyph table and lays out strings as textured quads from it. Both
 * constructors feed Parse, which first collects the font size, sheet size and line height, then
 * uses them to convert pixel measures to texture coordinates and font-size units. GetGeometry
 * looks up a glyph for each byte, appends two triangles for it and finally centres the block.
 * Nothing writes to the table after construction, so GetGlyph can hand out pointers into it.
 */
#include "scenegraph/DistanceFieldFont.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/VertexArray.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace Text {

namespace {
constexpr std::string_view lineBreaks = "\r\n";
constexpr std::string_view blanks = " \t\r\n\v\f";

// The parts are views into `text`, which must outlive them. Runs of separators count as one, so "a
// b" gives two parts and blank lines vanish.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t at = text.find_first_not_of(separators);
    while (at != std::string_view::npos) {
        const size_t end = text.find_first_of(separators, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? end : text.find_first_not_of(separators, end);
    }
    return parts;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The number at the start of a value; 0 when it does not begin with one.
double Number(std::string_view value) {
    // strtod needs a terminating NUL, which a view into the middle of a text lacks. It also
    // accepts "inf" and "nan", which is why Parse checks its results with isfinite.
    const std::string text(value);
    return std::strtod(text.c_str(), nullptr);
}

// Calls `field` with the key and the value of every "key=value" token.
template <typename Field>
void ForEachField(std::string_view line, Field field) {
    // Quoted values holding blanks are torn apart: face="My Font" leaves a second token without an
    // equals sign, which is skipped. A false return from `field` ends the walk.
    for (std::string_view token : Split(line, blanks)) {
        const size_t equals = token.find('=');
        if (equals != std::string_view::npos)
            if (!field(token.substr(0, equals), token.substr(equals + 1)))
                return;
    }
}

// Zero fails too, because these values serve as divisors. Line height is just a term of a
// difference, so Parse asks only that it be finite.
bool Usable(float size) {
    return std::isfinite(size) && size > 0.0f;
}
} // namespace

DistanceFieldFont::DistanceFieldFont(const std::string& definitionFile, Graphics::Texture* texture)
    : m_texture(texture) {
    RefCountedPtr<FileSystem::FileData> data = FileSystem::gameDataFiles.ReadFile(definitionFile);
    if (!data) {
        Log::Error("Font definition '{}' could not be read; labels will stay empty\n", definitionFile);
        return;
    }
    Parse(data->AsStringView(), definitionFile);
}

DistanceFieldFont::DistanceFieldFont(std::string_view definition, const std::string& name,
                                     Graphics::Texture* texture)
    : m_texture(texture) {
    Parse(definition, name);
}

void DistanceFieldFont::Parse(std::string_view definition, const std::string& name) {
    // Set by the "chars " line and never reset: lines before it are searched for header values,
    // those after it are read as glyph records.
    bool glyphMode = false;
    for (std::string_view line : Split(definition, lineBreaks)) {
        if (!glyphMode) {
            if (line.size() > 3 && StartsWith(line, "info")) {
                ForEachField(line, [this](std::string_view key, std::string_view value) {
                    if (key != "size")
                        return true;
                    m_fontSize = float(Number(value));
                    return false;
                });
            } else if (line.size() >= 7 && StartsWith(line, "common ")) {
                ForEachField(line, [this](std::string_view key, std::string_view value) {
                    if (key == "scaleW")
                        m_sheetWidth = float(Number(value));
                    else if (key == "scaleH")
                        m_sheetHeight = float(Number(value));
                    else if (key == "lineHeight")
                        m_lineHeight = float(Number(value));
                    return true;
                });
            } else if (line.size() >= 6 && StartsWith(line, "chars ")) {
                // Glyphs are sized by the font and sheet sizes read so far:
                // without them every glyph would be a division by zero.
                if (!Usable(m_fontSize) || !Usable(m_sheetWidth) || !Usable(m_sheetHeight) ||
                    !std::isfinite(m_lineHeight)) {
                    Log::Error("Font definition '{}' has no usable size, sheet size or line height; labels "
                               "will stay empty\n",
                               name);
                    return;
                }
                glyphMode = true;
            }
            continue;
        }

        // Declared afresh for each line, so a key missing from a record counts as 0 and doesn't
        // keep the previous glyph's value.
        double id = 0, x = 0, y = 0, width = 0, height = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
        ForEachField(line, [&](std::string_view key, std::string_view value) {
            if (key == "id")
                id = Number(value);
            else if (key == "x")
                x = Number(value);
            else if (key == "y")
                y = Number(value);
            else if (key == "width")
                width = Number(value);
            else if (key == "height")
                height = Number(value);
            else if (key == "xoffset")
                xOffset = Number(value);
            else if (key == "yoffset")
                yOffset = Number(value);
            else if (key == "xadvance")
                xAdvance = Number(value);
            return true;
        });
        // Ids are 32-bit patterns: negative ones stand for the bytes 128 to 255.
        if (!std::isfinite(id) || std::fabs(id) > 4294967295.0)
            continue;
        // Going through int64_t keeps negative ids defined, which converting a negative double
        // straight to unsigned is not: -28 becomes 4294967268, the same key GetGeometry derives
        // from byte 228.
        const uint32_t glyphId = uint32_t(int64_t(id));
        const float w = float(width), h = float(height);
        // The descriptor measures yoffset downward from the top of the line, while the glyph
        // stores its bottom above the line's bottom. With line height 40, height 20, yoffset 8 and
        // font size 32 that is (40 - 20 - 8) / 32 = 0.375.
        const Glyph glyph{float(x) / m_sheetWidth,
                          float(y) / m_sheetHeight,
                          w / m_sheetWidth,
                          h / m_sheetHeight,
                          w / m_fontSize,
                          h / m_fontSize,
                          float(xOffset) / m_fontSize,
                          (m_lineHeight - h - float(yOffset)) / m_fontSize,
                          float(xAdvance) / m_fontSize};
        // A glyph of garbage numbers would put infinities into vertex data.
        const float values[] = {glyph.u,      glyph.v,       glyph.uSize,   glyph.vSize,   glyph.width,
                                glyph.height, glyph.xOffset, glyph.yOffset, glyph.xAdvance};
        // A repeated id replaces the earlier glyph.
        if (std::all_of(std::begin(values), std::end(values), [](float f) { return std::isfinite(f); }))
            m_glyphs[glyphId] = glyph;
    }
}

const DistanceFieldFont::Glyph* DistanceFieldFont::GetGlyph(uint32_t id) const {
    auto it = m_glyphs.find(id);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

void DistanceFieldFont::GetGeometry(Graphics::VertexArray& va, const std::string& text,
                                    const vector2f& offset) const {
    const vector3f normal(0.0f, 0.0f, 1.0f);
    float x = offset.x, y = offset.y;
    float maxX = 0.0f, maxY = 0.0f;
    for (char c : text) {
        if (c == '\n') {
            y -= 1.0f;
            x = 0.0f;
            continue;
        }
        // Bytes are looked up sign-extended, as the descriptor's ids are.
        const Glyph* glyph = GetGlyph(uint32_t(int32_t(int8_t(c))));
        // There is no advance either, so an unknown byte leaves no gap.
        if (!glyph)
            continue;
        const float left = x + glyph->xOffset, bottom = y + glyph->yOffset;
        const float right = left + glyph->width, top = bottom + glyph->height;
        const float uL = glyph->u, uR = glyph->u + glyph->uSize;
        const float vT = glyph->v, vB = glyph->v + glyph->vSize;
        // Two counter-clockwise triangles share the diagonal from lower right to upper left. v
        // grows down the sheet, so the quad's bottom edge takes the larger value, vB.
        va.Add(vector3f(left, bottom, 0.0f), normal, vector2f(uL, vB));
        va.Add(vector3f(right, bottom, 0.0f), normal, vector2f(uR, vB));
        va.Add(vector3f(left, top, 0.0f), normal, vector2f(uL, vT));
        va.Add(vector3f(left, top, 0.0f), normal, vector2f(uL, vT));
        va.Add(vector3f(right, bottom, 0.0f), normal, vector2f(uR, vB));
        va.Add(vector3f(right, top, 0.0f), normal, vector2f(uR, vT));
        x += glyph->xAdvance;
        maxX = std::max(maxX, right);
        maxY = std::max(maxY, top);
    }
    // A single glyph 0.5 wide starting at x 0 gives maxX 0.5 and ends up between -0.25 and 0.25.
    for (vector3f& p : va.position) {
        p.x -= maxX / 2.0f;
        p.y -= maxY / 2.0f;
    }
}

} // namespace Text
