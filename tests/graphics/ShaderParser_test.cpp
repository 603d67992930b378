/*
 * Parses short shader definitions held in strings and compares the resulting ShaderDef, the next
 * free buffer binding and the logged warnings; no GL context is needed. Every test goes through
 * ParseText, which captures the log of a single parse. Problems come in two strengths: a bad
 * statement may be dropped with a warning while the parse still succeeds, or it may abort the
 * parse, which then returns false.
 */
#include "LogCapture.h"

#include "graphics/ShaderParser.h"

#include <gtest/gtest.h>

using namespace Graphics;

namespace {
// What one parse produced. The nextBuffer field is the binding after the last buffer's: with
// buffers at 1 and 2 it is 3.
struct Parsed {
    bool ok;
    ShaderDef def;
    uint32_t nextBuffer;
    std::vector<std::string> warnings;
};

// The capture has to exist before Parse runs, and its messages are copied out before it is
// destroyed on return. The file name given here is only a label; it appears at the front of
// warnings, as in "test.shaderdef:3:29".
Parsed ParseText(std::string_view text) {
    LogCapture log;
    Parsed parsed;
    parsed.ok = ShaderParser::Parse(text, "test.shaderdef", parsed.def, &parsed.nextBuffer);
    parsed.warnings = log.messages;
    return parsed;
}

std::vector<int32_t> TextureBindings(const ShaderDef& def) {
    std::vector<int32_t> out;
    for (const auto& t : def.textures)
        out.push_back(t.binding);
    return out;
}
} // namespace

TEST(ShaderParser, ReadsAFullDefinition) {
    // The text mixes the accepted spellings: double and single quotes, a comment after a
    // statement, spaces around the equals sign, and attributes present or left out.
    const Parsed p = ParseText("# a lit, textured shader\n"
                               "Shader multi\n"
                               "Vertex \"multi.vert\"\n"
                               "Fragment 'multi.frag' # trailing comment\n"
                               "Texture sampler2D texture0 name=diffuse binding=2\n"
                               "Texture samplerCube envMap\n"
                               "Texture sampler2DArray layers binding = 7.9\n"
                               "Buffer DrawData binding=1\n"
                               "Buffer LightData\n"
                               "PushConstant vec4 lightIntensity\n"
                               "PushConstant mat4 bones binding=4\n");
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.warnings.empty());
    EXPECT_EQ(p.def.name, "multi");
    EXPECT_EQ(p.def.vertexShader, "multi.vert");
    EXPECT_EQ(p.def.fragmentShader, "multi.frag");
    ASSERT_EQ(p.def.textures.size(), 3u);
    EXPECT_EQ(p.def.textures[0].alias, "diffuse");
    EXPECT_EQ(p.def.textures[1].type, TEXTURE_CUBE_MAP);
    EXPECT_EQ(p.def.textures[2].type, TEXTURE_2D_ARRAY);
    // The first texture asks for 2, the second asks for nothing and takes the next number, 3, and
    // the third asks for 7.9, which is cut down to 7.
    EXPECT_EQ(TextureBindings(p.def), (std::vector<int32_t>{2, 3, 7}));
    ASSERT_EQ(p.def.buffers.size(), 2u);
    EXPECT_EQ(p.def.buffers[1].binding, 2);
    EXPECT_EQ(p.nextBuffer, 3u);
    ASSERT_EQ(p.def.pushConstants.size(), 2u);
    EXPECT_EQ(p.def.pushConstants[0].type, CONSTANT_VEC4);
    // Push constants are counted separately from textures and buffers, so the first one starts at
    // 0 although bindings 1 and 2 are taken by buffers.
    EXPECT_EQ(p.def.pushConstants[0].binding, 0u);
    EXPECT_EQ(p.def.pushConstants[1].type, CONSTANT_MAT4);
    EXPECT_EQ(p.def.pushConstants[1].binding, 4u);
}

// Textures and buffers without a binding take the number after the previous entry, not after the
// highest one so far: textures at 5 and 1 are followed by 2, and buffers asking for 5, nothing, 2,
// nothing get 5, 6, 2, 3. A binding of -1 counts as not given, so a first texture with it gets 0.
TEST(ShaderParser, BindingNumbering) {
    const struct {
        const char* text;
        std::vector<int32_t> textures;
        std::vector<int32_t> buffers;
        // Push constants follow a stricter rule, as their index may not go backwards. Asking for
        // 2, then 1, then nothing gives 2, 3, 4, because the 1 is raised to the next free index.
        std::vector<uint32_t> constants;
    } cases[] = {
        {"Shader s\nTexture sampler2D a\nTexture sampler2D b binding=3\nTexture sampler2D c",
         {0, 3, 4},
         {},
         {}},
        {"Shader s\nTexture sampler2D a binding=5\nTexture sampler2D b binding=1\nTexture sampler2D c",
         {5, 1, 2},
         {},
         {}},
        {"Shader s\nTexture sampler2D a binding=-1\nTexture sampler2D b", {0, 1}, {}, {}},
        {"Shader s\nBuffer a binding=5\nBuffer b\nBuffer c binding=2\nBuffer d", {}, {5, 6, 2, 3}, {}},
        {"Shader s\nPushConstant float a binding=2\nPushConstant float b binding=1\nPushConstant int c",
         {},
         {},
         {2, 3, 4}},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseText(c.text);
        ASSERT_TRUE(p.ok) << c.text;
        EXPECT_EQ(TextureBindings(p.def), c.textures) << c.text;
        std::vector<int32_t> buffers;
        for (const auto& b : p.def.buffers)
            buffers.push_back(b.binding);
        EXPECT_EQ(buffers, c.buffers) << c.text;
        std::vector<uint32_t> constants;
        for (const auto& pc : p.def.pushConstants)
            constants.push_back(pc.binding);
        EXPECT_EQ(constants, c.constants) << c.text;
    }
}

TEST(ShaderParser, PushConstantBeforeNextFreeIndexIsMovedWithAWarning) {
    const Parsed p = ParseText("Shader s\nPushConstant float a binding=2\nPushConstant vec3 b binding=1\n");
    // The position counts lines and columns from 1 and points at the offending number: in the
    // third line the digit after "binding=" is the 29th character.
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_EQ(p.warnings[0], "test.shaderdef:3:29 PushConstant binding 'b' index 1 is before next-free index "
                             "3. Assigning that index.");
}

// Errors lose their line; aborts fail the whole file.
TEST(ShaderParser, ErrorsAndAborts) {
    // In rows with ok set to true only the faulty statement is lost. A quoted shader name is
    // refused because an identifier is expected, and an attribute on a line of its own is read as
    // a new statement. In the other rows the fault aborts the parse; 1e20 is a well-formed number
    // but does not fit a binding.
    const struct {
        const char* text;
        bool ok;
        const char* warning;
    } cases[] = {
        {"Shader s\nFoo bar\nTexture sampler2D t", true,
         "test.shaderdef:2:1 Expected one of 'Shader', 'Texture', 'Buffer', 'PushConstant', 'Fragment', "
         "'Vertex'; got "
         "'Foo'"},
        {"Shader \"quoted\"\nVertex \"v.vert\"", true, "Unknown token '\"quoted\"', expected a Identifier"},
        {"Shader s\nTexture sampler2D t\nbinding=3", true, "got 'binding'"},
        {"Shader s\nTexture sampler3D t", false,
         "Expected one of 'sampler2D, sampler2DArray, samplerCube', got 'sampler3D'"},
        {"Shader s\nTexture sampler2D t unit=3", false, "Unexpected attribute unit in texture binding."},
        {"Shader s\nTexture sampler2D t binding=x", false, "expected a Number"},
        {"Shader s\nBuffer b slot=3", false, "expected 'binding'"},
        {"Shader s\nPushConstant double d", false,
         "Expected one of 'int', 'float', 'vec3', 'vec4', 'mat3', 'mat4'; got 'double'"},
        {"Shader s\nTexture sampler2D t binding=1e20", false, "Binding '1e20' is out of range"},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseText(c.text);
        EXPECT_EQ(p.ok, c.ok) << c.text;
        // Searches all the warnings, because one mistake can cause more than one: a refused Shader
        // statement also makes the next statement complain about the missing name.
        bool found = false;
        for (const std::string& w : p.warnings)
            found = found || w.find(c.warning) != std::string::npos;
        EXPECT_TRUE(found) << c.text;
    }
}

TEST(ShaderParser, FirstStatementMustNameTheShader) {
    Parsed p = ParseText("Texture sampler2D t\nBuffer b\n");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.def.name, "<unknown>");
    EXPECT_EQ(p.def.textures.size(), 1u);
    // Only the first statement warns. It sets the name to "<unknown>", so the Buffer line that
    // follows no longer finds it empty.
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_EQ(p.warnings[0],
              "test.shaderdef:1:1 Expected Shader \"<name>\" directive as first statement in file.");

    // A failed Shader statement leaves the name empty, so the next one warns.
    p = ParseText("Shader 5\nBuffer b\n");
    EXPECT_EQ(p.def.name, "<unknown>");
    // One warning is for the number where a name belongs, the other for the Buffer statement that
    // finds no name set.
    EXPECT_EQ(p.warnings.size(), 2u);

    p = ParseText("# only a comment\n# and another");
    EXPECT_TRUE(p.ok);
    // The missing name is noticed only when another statement is read, so a text with comments
    // alone succeeds silently and leaves it empty.
    EXPECT_TRUE(p.def.name.empty());
    EXPECT_TRUE(p.warnings.empty());
}
