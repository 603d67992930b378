/*
 * Loads small shader definitions from the test data folder into OGL::Shader objects and checks the
 * resulting constant layout, binding lookups, defines, linked programs and error reports. The
 * fixture puts the test data ahead of the other file sources and turns fatal log messages into C++
 * exceptions, so that a test can inspect one and carry on. A bad definition shows up when the
 * shader is constructed; bad GLSL sources and includes show up later, when GetProgramForDesc
 * builds a variant. One test goes the whole way to a drawn pixel, to show that the bindings and
 * uniform locations reported by the shader are the ones GL uses.
 */
#include "GLTestContext.h"
#include "LogCapture.h"

#include "core/FileSystem.h"
#include "graphics/NameHash.h"
#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/Shader.h"
#include "graphics/opengl/TextureGL.h"
#include "graphics/opengl/UniformBufferGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include <memory>

using namespace Graphics;

namespace {
// Thrown by the handler that SetUp installs, so that a fatal message unwinds out of the shader
// code and reaches FatalMessageOf with its text intact.
struct FatalCalled {
    std::string message;
};

class ShaderGL : public GLTest {
protected:
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        // Static, because the file system is handed its address and goes on using it after this
        // function has returned.
        static FileSystem::FileSourceFS testData(CORVANE_TEST_DIR "/graphics/data");
        FileSystem::gameDataFiles.PrependSource(&testData);
    }
    void SetUp() override {
        GLTest::SetUp();
        Log::SetFatalHandler([](const std::string& message) { throw FatalCalled{message}; });
    }
    void TearDown() override {
        // The handler is shared by the whole process. Left in place, it would throw FatalCalled
        // into tests of other fixtures, which do not catch it.
        Log::SetFatalHandler(nullptr);
        GLTest::TearDown();
    }
};

// Returns the text of the fatal message raised while the default variant is built, or an empty
// string if there was none. The shader is constructed outside the try block on purpose: a fatal
// message from reading the definition is not what these tests expect and fails them as an uncaught
// exception.
std::string FatalMessageOf(const char* shaderName) {
    OGL::Shader shader(shaderName);
    try {
        shader.GetProgramForDesc(MaterialDescriptor());
    } catch (const FatalCalled& fatal) {
        return fatal.message;
    }
    return {};
}
} // namespace

TEST_F(ShaderGL, PushConstantsArePackedWithSixteenByteAlignment) {
    LogCapture log;
    OGL::Shader shader("layout");
    // The second constant takes 12 bytes (16 to 28) and the third uses the 4 bytes left before 32,
    // so a small constant may share a 16-byte slot with the one before it. The steps from 32 to 96
    // and from 96 to 144 are 64 and 48 bytes. The block size is the end of the last constant, 144
    // + 4 = 148, and is not rounded up to 160.
    const uint32_t offsets[] = {0, 16, 28, 32, 96, 144};
    ASSERT_EQ(shader.GetPushConstants().size(), 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(shader.GetPushConstants()[i].offset, offsets[i]) << i;
    EXPECT_EQ(shader.GetPushConstantBlockSize(), 148u);
    // Without a DrawData declaration one is added at the next free binding.
    EXPECT_EQ(shader.GetBufferBindingInfo(NameHash("DrawData")).binding, 0);
    EXPECT_TRUE(log.Contains(
        "Shaderdef file layout.shaderdef is missing DrawData buffer assignment! Defaulting to 0."));
}

TEST_F(ShaderGL, DefaultsForAnEmptyDefinition) {
    LogCapture log;
    OGL::Shader shader("comments");
    EXPECT_EQ(shader.GetName(), "");
    // Two of the three messages are matched below; the exact count makes any additional warning
    // fail the test too.
    EXPECT_EQ(log.messages.size(), 3u);
    EXPECT_TRUE(log.Contains(
        "Shaderdef file comments.shaderdef is missing vertex shader path! Defaulting to comments.vert."));
    EXPECT_TRUE(log.Contains("missing fragment shader path! Defaulting to comments.frag."));
    EXPECT_EQ(shader.GetBufferBindingInfo(NameHash("DrawData")).binding, 0);
}

TEST_F(ShaderGL, DefinitionsThatCannotBeUsedRaiseShaderException) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"doesnotexist", "Cannot find shaderdef file doesnotexist.shaderdef"},
        {"badparse", "Failed to parse shaderdef file shaders/opengl/badparse.shaderdef!"},
        {"bigbinding", "binding 100000000 of 't' is outside"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that a message logged by an earlier definition cannot
        // satisfy a later check.
        LogCapture log;
        EXPECT_THROW(OGL::Shader shader(c.name), OGL::ShaderException) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
    }
}

TEST_F(ShaderGL, DefinitionInTheOldFolderTakesSourcesFromTheNewOne) {
    OGL::Shader shader("onlyhere");
    EXPECT_EQ(shader.GetName(), "onlyhere");
    EXPECT_TRUE(shader.GetProgramForDesc(MaterialDescriptor())->Loaded());
}

// The expected strings are compared whole, so the order of the defines and the final newline count
// as well as their presence.
TEST_F(ShaderGL, DefinesFollowTheDescriptor) {
    MaterialDescriptor lit;
    lit.lighting = true;
    lit.numLights = 4;
    lit.normalMap = true;
    MaterialDescriptor unlit = lit;
    // The light count and normal map are still set here, yet only NUM_LIGHTS 4 is expected:
    // LIGHTING, the inverse count and MAP_NORMAL all depend on the lighting flag.
    unlit.lighting = false;
    MaterialDescriptor dark = lit;
    // With no lights there is no inverse to write, since 1 / 0 has no usable value, and MAP_NORMAL
    // is dropped as well although normalMap is still true. With 4 lights the inverse is 1 / 4,
    // written as 0.250000.
    dark.numLights = 0;
    MaterialDescriptor quality;
    // The number stored from bit 16 upwards comes back as the value of a define: 5 << 16 gives
    // FBM_OCTAVES 5.
    quality.quality = 0x1 | 0x8000 | (5u << 16);
    MaterialDescriptor heat;
    heat.quality = 6;
    heat.effect = 16;
    heat.textures = 1;
    heat.instancing = true;
    const std::string header = "#define PI 3.141592653589793\n";
    const struct {
        MaterialDescriptor desc;
        std::string defines;
    } cases[] = {
        {lit,
         header +
             "#define NUM_LIGHTS 4\n#define LIGHTING\n#define INV_NUM_LIGHTS 0.250000\n#define MAP_NORMAL\n"},
        {unlit, header + "#define NUM_LIGHTS 4\n"},
        {dark, header + "#define NUM_LIGHTS 0\n#define LIGHTING\n"},
        {quality, header + "#define NUM_LIGHTS 0\n#define ATMOSPHERE\n#define FBM_OCTAVES 5\n"},
        {heat,
         header + "#define NUM_LIGHTS 0\n#define USE_SPRITE_ATLAS\n#define TEXTURE0\n#define HEAT_COLOURING\n"
                  "#define ECLIPSE\n#define USE_INSTANCING\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OGL::Shader::BuildDefines(c.desc), c.defines);
}

TEST_F(ShaderGL, LinkedProgramBindsItsUniformsAndDraws) {
    OGL::Shader shader("solid");
    // A texture is looked up by its alias, and the result carries the hash of the GLSL uniform
    // name. The uniform name is no key of its own, so asking for "texture0" gives binding -1.
    const OGL::Shader::TextureBindingInfo texture = shader.GetTextureBindingInfo(NameHash("diffuse"));
    EXPECT_EQ(texture.binding, 1);
    EXPECT_EQ(texture.uniform, NameHash("texture0"));
    EXPECT_EQ(shader.GetTextureBindingInfo(NameHash("texture0")).binding, -1);

    OGL::Program* program = shader.GetProgramForDesc(MaterialDescriptor());
    ASSERT_TRUE(program->Loaded());
    // Asking again with an equal descriptor must return the same object, not a second compiled
    // copy.
    EXPECT_EQ(shader.GetProgramForDesc(MaterialDescriptor()), program);
    const GLuint id = program->GetProgramID();
    // Starting at -1 keeps a query that writes nothing from passing for a real binding. GL itself
    // starts samplers and uniform blocks at 0, so the 1 and 3 expected below must have been
    // assigned.
    GLint sampler = -1, blockBinding = -1;
    glGetUniformiv(id, glGetUniformLocation(id, "texture0"), &sampler);
    glGetActiveUniformBlockiv(id, glGetUniformBlockIndex(id, "Extra"), GL_UNIFORM_BLOCK_BINDING,
                              &blockBinding);
    EXPECT_EQ(sampler, 1);
    EXPECT_EQ(blockBinding, 3);
    const std::vector<int32_t>& locations = program->GetPushConstantLocations();
    // Each declared constant keeps its slot even if the GLSL code does not use it, so an index
    // into this list matches the order of declaration.
    ASSERT_EQ(locations.size(), 3u);
    EXPECT_NE(locations[0], -1);
    EXPECT_NE(locations[1], -1);
    EXPECT_EQ(locations[2], -1); // declared but not in the GLSL code

    // Draw a full-screen triangle into a target: tint x white texel + block colour x scale.
    OGL::RenderStateCache cache;
    RenderTargetDesc targetDesc;
    targetDesc.width = targetDesc.height = 8;
    targetDesc.colorFormat = TEXTURE_RGBA_8888;
    std::unique_ptr<OGL::RenderTarget> target(OGL::RenderTarget::Create(&cache, targetDesc));
    cache.SetRenderTargetAndViewport(target.get(), {0, 0, 8, 8});
    // Cleared to zero alpha, so the alpha of 255 read back at the end can only come from the
    // triangle.
    cache.ClearBuffers(true, false, Color4ub(0, 0, 0, 0));

    TextureDescriptor texDesc;
    RefCountedPtr<OGL::TextureGL> white(new OGL::TextureGL(nullptr, texDesc, false, false));
    const uint8_t texel[4] = {255, 255, 255, 255};
    white->Update(texel, vector2f(1, 1), TEXTURE_RGBA_8888, 0);
    OGL::UniformLinearBuffer extra(256);
    const float extraColor[4] = {0.0f, 0.0f, 0.5f, 0.0f};
    const BufferBinding extraBinding = extra.Write(extraColor, sizeof(extraColor));
    // The data must be written and committed before the draw that reads it through extraBinding.
    extra.Commit();

    RefCountedPtr<OGL::VertexBuffer> vb(new OGL::VertexBuffer(BUFFER_USAGE_STATIC, 3, 12));
    // Two corners lie outside clip space at 3, so the long edge passes through (1, 1) and the
    // clipped triangle covers the whole viewport. Each vertex is three floats, which is the stride
    // of 12 given to the buffer.
    const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    std::memcpy(vb->Map(BUFFER_MAP_WRITE), triangle, sizeof(triangle));
    vb->Unmap();
    RefCountedPtr<OGL::MeshObject> mesh(
        new OGL::MeshObject(VertexFormatDesc::FromAttribSet(POSITION), vb.Get(), nullptr));

    cache.SetRenderState(cache.InternRenderState(RenderStateDesc()));
    cache.SetProgram(program);
    cache.SetTexture(texture.binding, white.Get());
    cache.SetBufferBinding(3, extraBinding);
    // glUniform calls act on the program in use, so they have to follow SetProgram.
    glUniform4f(locations[0], 1.0f, 0.0f, 0.0f, 1.0f);
    glUniform1f(locations[1], 1.0f);
    mesh->Bind();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    mesh->Release();

    uint8_t pixel[4] = {};
    // Red is 1 x 1 + 0 x 1 = 1 and blue is 0 x 1 + 0.5 x 1 = 0.5. Half of 255 is 127.5, which may
    // be stored as 127 or 128, hence the tolerance of 1 on blue.
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_NEAR(pixel[2], 128, 1);
    EXPECT_EQ(pixel[3], 255);
    cache.SetProgram(nullptr);
    cache.ResetFrame();
}

// A variant that fails is built once, reported with its source path, and kept
// until a reload: it is not compiled again (and leaked) on every request.
TEST_F(ShaderGL, FailedVariantIsRememberedUntilReload) {
    OGL::Shader shader("broken");
    LogCapture log;
    OGL::Program* program = shader.GetProgramForDesc(MaterialDescriptor());
    EXPECT_FALSE(program->Loaded());
    EXPECT_EQ(program->GetProgramID(), 0u);
    EXPECT_TRUE(log.Contains("Error compiling shader: shaders/opengl/broken.frag:"));
    EXPECT_TRUE(log.Contains("Error loading GLSL shaders for program broken"));
    // The count serves as a baseline: the second request must add no message, which shows that
    // nothing was compiled again, while the reload must add some.
    const size_t reports = log.messages.size();
    EXPECT_EQ(shader.GetProgramForDesc(MaterialDescriptor()), program);
    EXPECT_EQ(log.messages.size(), reports);
    EXPECT_EQ(shader.GetNumPrograms(), 1u);

    shader.Reload();
    EXPECT_GT(log.messages.size(), reports);
    // The pointer obtained before the reload is used again here, so the test relies on Reload
    // keeping the Program object alive.
    EXPECT_FALSE(program->Loaded());
}

TEST_F(ShaderGL, SourceAndIncludeProblemsAreFatal) {
    // The messages are compared whole. Those about includes end in a newline, the one about a
    // missing source file does not.
    EXPECT_EQ(FatalMessageOf("twice"), "Circular, or multiple, include of test_common.glsl\n");
    EXPECT_EQ(FatalMessageOf("missinginclude"), "Could not load shader #include shaders/opengl/nowhere.glsl "
                                                "for shader shaders/opengl/missinginclude.vert\n");
    EXPECT_EQ(FatalMessageOf("missingsource"), "Could not load shaders/opengl/nowhere.vert");
}
