/*
 * These tests follow text from a font descriptor to drawn labels. The descriptor's pixel values
 * become glyphs measured in font units and sheet fractions, the font lays a string out as six
 * vertices per glyph, and a label draws that geometry with its material. Most checks use a small
 * descriptor written here, so each expected coordinate can be worked out by hand. The last test
 * loads the shipped font. Broken descriptors and unknown characters must lead to no geometry, not
 * to an exception.
 */
#include "SceneGraphTest.h"

#include "graphics/VertexArray.h"
#include "scenegraph/Label3D.h"

#include <cmath>

using namespace SceneGraph;

namespace {

// A sheet of 256 x 128 pixels at 32 pixels to the unit, line height 40.
const char* const definition = "info face=\"Test Face\" size=32 bold=0\r\n"
                               "common lineHeight=40 base=30 scaleW=256 scaleH=128 pages=1\n"
                               "page id=0 file=\"x.dds\"\n"
                               "chars count=4\n"
                               "char id=65 x=64 y=32 width=16 height=24 xoffset=2 yoffset=6 xadvance=20\n"
                               "char id=66 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0\n"
                               "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10\n"
                               "char id=66 x=32 y=0 width=32 height=32 xoffset=0 yoffset=8 xadvance=32\n"
                               "char id=-56 x=0 y=0 width=32 height=32 xoffset=0 yoffset=0 xadvance=32\n";

using LabelFont = SceneGraphTest;

TEST_F(LabelFont, GlyphsComeFromTheDescriptorInFontUnits) {
    Text::DistanceFieldFont font(definition, "test", nullptr);
    // The info line holds a quoted name with a space in it and ends in a carriage return and
    // newline, and the size must still be read correctly.
    EXPECT_EQ(font.GetFontSize(), 32.0f);
    EXPECT_EQ(font.GetSheetWidth(), 256.0f);
    EXPECT_EQ(font.GetLineHeight(), 40.0f);
    const Text::DistanceFieldFont::Glyph* a = font.GetGlyph('A');
    ASSERT_NE(a, nullptr);
    // Sheet coordinates are fractions of the sheet: x 64 of 256 and y 32 of 128 both give 0.25.
    // Sizes and offsets are divided by the font size of 32 instead.
    EXPECT_EQ(a->u, 0.25f);
    EXPECT_EQ(a->v, 0.25f);
    EXPECT_EQ(a->uSize, 16.0f / 256.0f);
    EXPECT_EQ(a->vSize, 24.0f / 128.0f);
    EXPECT_EQ(a->width, 0.5f);
    EXPECT_EQ(a->height, 0.75f);
    EXPECT_EQ(a->xOffset, 2.0f / 32.0f);
    // The descriptor measures yoffset downwards from the top of the line, while the glyph keeps
    // the distance from the line's bottom up to its own bottom edge: 40 - 24 - 6 = 10 pixels.
    EXPECT_EQ(a->yOffset, (40.0f - 24.0f - 6.0f) / 32.0f);
    EXPECT_EQ(a->xAdvance, 20.0f / 32.0f);
    const Text::DistanceFieldFont::Glyph* b = font.GetGlyph('B');
    ASSERT_NE(b, nullptr);
    // The first line for id 66 is 8 pixels wide and would give 0.25. The second is 32 wide and
    // gives 1.
    EXPECT_EQ(b->width, 1.0f) << "the later line of an id wins";
    EXPECT_NE(font.GetGlyph(uint32_t(-56)), nullptr) << "ids are 32-bit patterns";
}

TEST_F(LabelFont, TextBecomesCentredQuadsLineByLine) {
    Text::DistanceFieldFont font(definition, "test", nullptr);
    Graphics::VertexArray va(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0);
    // A char of 200 is -56 where char is signed. Widened to 32 bits it has the same pattern as the
    // descriptor's id -56, so the lookup finds that glyph.
    font.GetGeometry(va, std::string("A A\nA") + char(200), vector2f(0, 0));
    // Five characters give quads of six vertices, 30 in all. The newline only moves the pen and
    // adds no vertices.
    ASSERT_EQ(va.GetNumVerts(), 5u * 6u) << "the space and byte 200 (id -56) have glyphs in this font";

    // Quads before centring: A at x 1/16..9/16, the space advancing 10/32,
    // the second A 20/32 + 10/32 further; the second line one unit lower.
    const float aLeft = 2.0f / 32.0f, aBottom = 10.0f / 32.0f;
    // The first line ends at 30/32 + 2/32 + 1/2 = 1.5 and the second at 20/32 + 1 = 1.625, so the
    // second line sets the width.
    const float maxX = std::max(20.0f / 32.0f + 10.0f / 32.0f + aLeft + 0.5f, 20.0f / 32.0f + 1.0f);
    const float maxY = 40.0f / 32.0f; // the space's quad sits at the line's top
    // Centring subtracts half of the largest extent from each vertex. Here that is 0.0625 - 0.8125
    // = -0.75.
    EXPECT_FLOAT_EQ(va.position[0].x, aLeft - maxX / 2);
    EXPECT_FLOAT_EQ(va.position[0].y, aBottom - maxY / 2);
    EXPECT_EQ(va.position[0].z, 0.0f);
    EXPECT_EQ(va.normal[0], vector3f(0, 0, 1));
    EXPECT_EQ(va.uv0[0].x, 0.25f);
    // v grows down the sheet while y grows up in space, so the lower vertices take v + vSize, here
    // 0.4375.
    EXPECT_EQ(va.uv0[0].y, 0.25f + 24.0f / 128.0f) << "the bottom-left corner takes the bottom of the glyph";
    // Vertex 0 is a quad's bottom-left corner and vertex 5 its top-right one, so together they
    // give the full extent of the glyph.
    EXPECT_FLOAT_EQ(va.position[5].x, aLeft + 0.5f - maxX / 2);
    EXPECT_FLOAT_EQ(va.position[5].y, aBottom + 0.75f - maxY / 2);
    EXPECT_EQ(va.position[6], va.position[7]) << "the space's quad has no size";
    EXPECT_FLOAT_EQ(va.position[12].x, 30.0f / 32.0f + aLeft - maxX / 2) << "after the space";
    EXPECT_FLOAT_EQ(va.position[18].x, aLeft - maxX / 2) << "a new line starts at x 0";
    // The second line sits 1 unit lower, which is the font size and not the line height of 40/32.
    EXPECT_FLOAT_EQ(va.position[18].y, aBottom - 1.0f - maxY / 2);

    Graphics::VertexArray unknown(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0);
    // This font has no glyphs for these characters, so they are passed over without a substitute
    // and the array stays empty.
    font.GetGeometry(unknown, "zz\x7f", vector2f(0, 0));
    EXPECT_TRUE(unknown.IsEmpty());
}

// Descriptors that would divide by zero or put infinities into vertices
// leave the font empty (with an error); labels then show nothing.
TEST_F(LabelFont, BrokenDescriptorsGiveAnEmptyFont) {
    const struct {
        const char* what;
        std::string text;
        // The number of glyphs expected to remain. In the case with garbage glyphs, nan and 1e999
        // are not finite and cost their glyphs, while the unreadable width leaves its glyph in
        // place, so 1 remains.
        size_t glyphs;
    } cases[] = {
        {"no info line", "common lineHeight=40 scaleW=256 scaleH=128\nchars count=1\nchar id=65 width=8\n",
         0},
        {"no common line", "info size=32\nchars count=1\nchar id=65 width=8\n", 0},
        {"garbage sizes",
         "info size=zero\ncommon scaleW=256 scaleH=x lineHeight=40\nchars count=1\nchar id=65\n", 0},
        {"an infinite size",
         "info size=inf\ncommon scaleW=256 scaleH=128 lineHeight=40\nchars \nchar id=65\n", 0},
        {"a glyph of garbage",
         "info size=32\ncommon scaleW=256 scaleH=128 lineHeight=40\nchars \n"
         "char id=65 x=nan\nchar id=66 x=1e999\nchar id=67 width=abc xadvance=4\n",
         1},
        {"no chars line", "info size=32\ncommon scaleW=256 scaleH=128 lineHeight=40\nchar id=65\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Text::DistanceFieldFont font(c.text, c.what, nullptr);
        EXPECT_EQ(font.GetNumGlyphs(), c.glyphs);
    }
    // This constructor takes a path instead of the descriptor text. A file that is not there gives
    // an empty font and does not throw.
    Text::DistanceFieldFont missing("fonts/no_such_font.txt", nullptr);
    EXPECT_EQ(missing.GetNumGlyphs(), 0u);
    RefCountedPtr<Text::DistanceFieldFont> empty(new Text::DistanceFieldFont("", "empty", nullptr));
    // A label accepts a font without glyphs. Setting text then builds no vertices, and so no mesh.
    RefCountedPtr<Label3D> label(new Label3D(s_renderer, empty));
    label->SetText("NCC-1982");
    EXPECT_FALSE(label->HasMesh());
}

TEST_F(LabelFont, LabelsDrawTheirTextAndCopiesWaitForTheirs) {
    TestLoader loader(s_renderer);
    RefCountedPtr<Text::DistanceFieldFont> font = loader.GetLabelFont();
    // Printable ASCII runs from 32 to 126, which makes 95 glyphs with the space included.
    ASSERT_EQ(font->GetNumGlyphs(), 95u) << "every printable ASCII character of the shipped sheet";
    ASSERT_NE(font->GetTexture(), nullptr);
    RefCountedPtr<Label3D> label(new Label3D(s_renderer, font));
    EXPECT_EQ(label->GetNodeMask(), uint32_t(MASK_TRANSPARENT));
    RenderData rd;
    label->Render(matrix4x4f::Identity, &rd);
    EXPECT_TRUE(s_renderer->draws.empty()) << "no text, no draw";

    label->SetText("AB-12");
    // Five characters, the hyphen among them, give 5 x 6 vertices.
    EXPECT_EQ(label->GetGeometry().GetNumVerts(), 30u);
    label->Render(matrix4x4f::Identity, &rd);
    ASSERT_EQ(s_renderer->draws.size(), 1u);
    EXPECT_EQ(s_renderer->draws[0].material, label->GetMaterial());
    EXPECT_EQ(s_renderer->draws[0].emissive, Color4ub(38, 38, 38, 255));

    // A copy shares the font's material but not the text, so it has no mesh until its own SetText
    // finds glyphs.
    CloneCache cache;
    RefCountedPtr<Node> copyNode(label->Clone(&cache));
    auto* copy = static_cast<Label3D*>(copyNode.Get());
    EXPECT_EQ(copy->GetMaterial(), label->GetMaterial());
    EXPECT_FALSE(copy->HasMesh());
    copy->SetText(std::string(3, char(200)));
    EXPECT_FALSE(copy->HasMesh()) << "no glyph for bytes past ASCII";
    label->SetText("");
    EXPECT_FALSE(label->HasMesh());
}

} // namespace
