/*
 * Tests how a material gathers its shader inputs and picks its program. Transform, projection,
 * ambient colour and lights are set on the static renderer, UpdateDrawData copies or binds them
 * into the material, and the helpers read the result back from uniform buffers or from the push
 * constant data. One test goes on to draw with the material and checks pixels. The renderer's
 * state outlives a single material, so tests reset what they change and SetUp clears the rest.
 */
#include "LogCapture.h"
#include "TestRenderer.h"

#include "graphics/NameHash.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/Program.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/Shader.h"
#include "graphics/opengl/TextureGL.h"
#include "graphics/opengl/UniformBufferGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include <cstring>
#include <memory>

using namespace Graphics;

namespace {
class MaterialGL : public RendererTest {
protected:
    // Gives each test identity matrices and no lights, whatever ran before. Ambient colour and
    // light intensities are not reset here, so a test that changes them puts them back itself.
    void SetUp() override {
        RendererTest::SetUp();
        s_renderer->SetTransform(matrix4x4f::Identity);
        s_renderer->SetProjection(matrix4x4f::Identity);
        s_renderer->SetLights(0, nullptr);
        s_renderer->EndFrame();
    }

    static RefCountedPtr<OGL::Material> Make(const char* shader, const MaterialDescriptor& desc = {},
                                             uint32_t attribs = POSITION) {
        return RefCountedPtr<OGL::Material>(static_cast<OGL::Material*>(s_renderer->CreateMaterial(
            shader, desc, RenderStateDesc(), VertexFormatDesc::FromAttribSet(attribs))));
    }

    // The floats of a uniform buffer range, uploaded first.
    static std::vector<float> ReadBinding(const BufferBinding& binding) {
        auto* buffer = static_cast<OGL::UniformLinearBuffer*>(binding.buffer);
        // Values written to the buffer reach OpenGL only with Commit; reading without it could
        // return old contents. The size is turned from bytes into a count of floats, while the
        // offset stays in bytes.
        buffer->Commit();
        return ReadBuffer<float>(GL_UNIFORM_BUFFER, buffer->GetBuffer(), binding.size / 4, binding.offset);
    }

    static std::vector<float> Constant(const OGL::Material& material, const char* name, size_t count) {
        // Reads the material's own copy, so nothing has to be uploaded first. Neither the name nor
        // the count is checked: the constant must exist in the shader and hold at least count
        // floats.
        const auto info = material.GetShader()->GetPushConstantInfo(NameHash(name));
        std::vector<float> out(count);
        std::memcpy(out.data(), material.GetPushConstantData().data() + info.offset, count * sizeof(float));
        return out;
    }

    static const BufferBinding& Binding(const OGL::Material& material, const char* name) {
        return material.GetBufferBindings()[material.GetShader()->GetBufferBindingInfo(NameHash(name)).index];
    }
};

Light MakeLight(Light::LightType type, vector3f position, Color4ub diffuse) {
    return Light(type, position, diffuse, Color4ub(0, 0, 0, 0));
}
} // namespace

// Values worked out by hand from the block layout: matrices at 0, 64 and 128,
// then diffuse, specular and shininess, emissive and the ambient colour.
TEST_F(MaterialGL, DrawDataBlockFollowsTheRendererState) {
    RefCountedPtr<OGL::Material> material = Make("unlit");
    // Rotation of 90 degrees about z, then a translation (1, 2, 3).
    matrix4x4f modelView = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}};
    matrix4x4f projection = matrix4x4f::Identity;
    // Doubling x and adding 5 to z makes the combined matrix differ from the model-view matrix, so
    // a mix-up of the two shows.
    projection[0] = 2.0f;
    projection[14] = 5.0f;
    s_renderer->SetTransform(modelView);
    s_renderer->SetProjection(projection);
    s_renderer->SetAmbientColor(Color4ub(51, 102, 0, 255));
    material->UpdateDrawData();
    // The block was filled by the call above, so putting the ambient colour back does not disturb
    // the values read below.
    s_renderer->SetAmbientColor(Color4ub(0, 0, 0, 255));

    const std::vector<float> block = ReadBinding(Binding(*material, "DrawData"));
    ASSERT_EQ(block.size(), 64u);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(block[i], modelView[i]) << i;
    // The rotation part is transposed, and the translation is the old one turned back and negated:
    // (1, 2, 3) turns back to (2, -1, 3), which gives (-2, 1, -3).
    const float inverse[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, -3, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(block[16 + i], inverse[i]) << i;
    // Projection times model-view: the translation (1, 2, 3) becomes x 1 * 2 = 2, y 2 and z 3 + 5
    // = 8.
    const float mvp[16] = {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 2, 2, 8, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(block[32 + i], mvp[i]) << i;
    // The material's untouched defaults, then the ambient colour as bytes over 255: 51 gives 0.2
    // and 102 gives 0.4.
    const float tail[16] = {1, 1, 1, 1, 0, 0, 0, 100, 0, 0, 0, 1, 0.2f, 0.4f, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(block[48 + i], tail[i]) << i;
}

TEST_F(MaterialGL, SettersCheckNamesAndTypes) {
    RefCountedPtr<OGL::Material> material = Make("lit", {}, POSITION | NORMAL);
    const uint64_t intensity = NameHash("lightIntensity");
    // The constant has four components, so one float or a bare vector is refused, and a refusal
    // writes nothing: the value is still all zero afterwards. A vector plus a float, or a colour
    // scaled to 0..1, fills all four.
    EXPECT_FALSE(material->SetPushConstant(intensity, 1.0f));
    EXPECT_FALSE(material->SetPushConstant(intensity, vector3f(1, 2, 3)));
    EXPECT_FALSE(material->SetPushConstant(NameHash("nothing"), vector3f(1, 2, 3), 4.0f));
    EXPECT_EQ(Constant(*material, "lightIntensity", 4), std::vector<float>(4, 0.0f));
    EXPECT_TRUE(material->SetPushConstant(intensity, vector3f(1, 2, 3), 4.0f));
    EXPECT_EQ(Constant(*material, "lightIntensity", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_TRUE(material->SetPushConstant(intensity, Color4ub(255, 0, 51, 255)));
    EXPECT_EQ(Constant(*material, "lightIntensity", 4), (std::vector<float>{1, 0, 0.2f, 1}));

    TextureDescriptor cubeDesc;
    cubeDesc.type = TEXTURE_CUBE_MAP;
    RefCountedPtr<Texture> cube(s_renderer->CreateTexture(cubeDesc));
    RefCountedPtr<Texture> flat(s_renderer->CreateTexture(TextureDescriptor()));
    EXPECT_FALSE(material->SetTexture(NameHash("diffuse"), cube.Get()));
    EXPECT_FALSE(material->SetTexture(NameHash("texture0"), flat.Get())); // the alias is the key
    EXPECT_TRUE(material->SetTexture(NameHash("diffuse"), flat.Get()));
    EXPECT_EQ(material->GetTextures()[0], flat.Get());
    // Null is accepted and empties the slot, unlike a texture of the wrong type, which is refused.
    EXPECT_TRUE(material->SetTexture(NameHash("diffuse"), nullptr));
    EXPECT_EQ(material->GetTextures()[0], nullptr);

    EXPECT_FALSE(material->SetBuffer(NameHash("Missing"), BufferBinding()));
    const float data[4] = {1, 2, 3, 4};
    // Fewer bytes than the full light block are accepted, and the binding takes the size of the
    // data, so exactly four floats come back.
    EXPECT_TRUE(material->SetBufferDynamic(NameHash("LightData"), data, sizeof(data)));
    EXPECT_EQ(ReadBinding(Binding(*material, "LightData")), std::vector<float>(data, data + 4));
}

TEST_F(MaterialGL, LightsReachTheLightBlockAndTheVariantCount) {
    EXPECT_FALSE(s_renderer->SetLights(0, nullptr));
    EXPECT_EQ(s_renderer->GetNumLights(), 0u);

    // Two more than the renderer keeps. The last two are directional, so a directional count of 2
    // shows that the dropped lights are not counted either.
    const Light lights[6] = {
        MakeLight(Light::LIGHT_DIRECTIONAL, vector3f(0, 0, 1), Color4ub(255, 0, 0, 255)),
        MakeLight(Light::LIGHT_POINT, vector3f(1, 2, 3), Color4ub(0, 51, 0, 255)),
        MakeLight(Light::LIGHT_DIRECTIONAL, vector3f(0, 1, 0), Color4ub(0, 0, 255, 255)),
        MakeLight(Light::LIGHT_POINT, vector3f(4, 5, 6), Color4ub(255, 255, 255, 255)),
        MakeLight(Light::LIGHT_DIRECTIONAL, vector3f(1, 0, 0), Color4ub()),
        MakeLight(Light::LIGHT_DIRECTIONAL, vector3f(1, 0, 0), Color4ub()),
    };
    EXPECT_TRUE(s_renderer->SetLights(6, lights));
    EXPECT_EQ(s_renderer->GetNumLights(), 4u);
    EXPECT_EQ(s_renderer->GetNumDirLights(), 2u);
    const std::vector<float> block = ReadBinding(s_renderer->GetLightUniformBuffer());
    // Four lights of 12 floats: diffuse at 0, position at 8, whose fourth value is 0 for a
    // directional light and 1 for a point light. The second light starts at 12, so its green is at
    // 13 and its position at 20.
    ASSERT_EQ(block.size(), 48u);
    EXPECT_EQ(std::vector<float>(block.begin(), block.begin() + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(block.begin() + 8, block.begin() + 12), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_FLOAT_EQ(block[12 + 1], 0.2f);
    EXPECT_EQ(std::vector<float>(block.begin() + 20, block.begin() + 24), (std::vector<float>{1, 2, 3, 1}));

    // Three lights: two directional, so a lit material is built for two.
    EXPECT_TRUE(s_renderer->SetLights(3, lights));
    MaterialDescriptor lit;
    lit.lighting = true;
    RefCountedPtr<OGL::Material> material = Make("lit", lit, POSITION | NORMAL);
    EXPECT_EQ(material->GetDescriptor().numLights, 2u);
    OGL::Program* built = material->GetProgram();
    ASSERT_TRUE(built->Loaded());
    // At draw time the program is chosen for the renderer's three lights, not for the two the
    // material was built with. The choice leaves the material's descriptor alone, which is why the
    // matching variant is looked up with a changed copy.
    OGL::Program* drawn = material->EvaluateProgram();
    EXPECT_NE(drawn, built);
    EXPECT_TRUE(drawn->Loaded());
    EXPECT_EQ(material->GetDescriptor().numLights, 2u);
    MaterialDescriptor three = material->GetDescriptor();
    three.numLights = 3;
    EXPECT_EQ(material->GetShader()->GetProgramForDesc(three), drawn);

    // Intensities stay floats: 1.5 is not wrapped through a byte.
    const float intensities[5] = {1.5f, 0.25f, 2.0f, 9.0f, 9.0f};
    // Five values for three lights: the surplus is ignored, so light 3 keeps its 1.0, and the
    // fourth component of the constant is 0 rather than 9.
    EXPECT_TRUE(s_renderer->SetLightIntensity(5, intensities));
    EXPECT_EQ(s_renderer->GetLight(3).intensity, 1.0f);
    material->UpdateDrawData();
    EXPECT_EQ(Constant(*material, "lightIntensity", 4), (std::vector<float>{1.5f, 0.25f, 2.0f, 0.0f}));
    EXPECT_EQ(Binding(*material, "LightData"), s_renderer->GetLightUniformBuffer());
    const float reset[3] = {1, 1, 1};
    // Intensities stay in the renderer when lights are set again, so later tests would see these
    // values.
    s_renderer->SetLightIntensity(3, reset);
}

TEST_F(MaterialGL, DescriptorsDifferingInQualityAreDifferentVariants) {
    MaterialDescriptor a, b;
    b.quality = 0x4;
    RefCountedPtr<OGL::Material> first = Make("unlit", a);
    RefCountedPtr<OGL::Material> second = Make("unlit", b);
    // One shader object serves both descriptors and holds a separate program for each.
    EXPECT_EQ(first->GetShader(), second->GetShader());
    EXPECT_NE(first->GetProgram(), second->GetProgram());
    EXPECT_TRUE(first->IsProgramLoaded());
    EXPECT_TRUE(second->IsProgramLoaded());
}

TEST_F(MaterialGL, CloneCopiesParametersExactly) {
    RefCountedPtr<OGL::Material> source = Make("lit", {}, POSITION | NORMAL);
    source->diffuse = Color4ub(1, 2, 3, 4);
    source->shininess = 7.0f;
    RefCountedPtr<Texture> flat(s_renderer->CreateTexture(TextureDescriptor()));
    source->SetTexture(NameHash("diffuse"), flat.Get());
    source->SetPushConstant(NameHash("lightIntensity"), vector3f(0.5f, 0.25f, 1.0f), 0.0f);

    // The clone gets its own render state while its parameters come from the source; the source
    // must still be solid afterwards.
    RenderStateDesc additive;
    additive.blendMode = BLEND_ADDITIVE;
    RefCountedPtr<OGL::Material> clone(static_cast<OGL::Material*>(
        s_renderer->CloneMaterial(source.Get(), source->GetDescriptor(), additive,
                                  VertexFormatDesc::FromAttribSet(POSITION | NORMAL))));
    EXPECT_EQ(clone->GetShader(), source->GetShader());
    EXPECT_EQ(clone->diffuse, Color4ub(1, 2, 3, 4));
    EXPECT_EQ(clone->shininess, 7.0f);
    EXPECT_EQ(clone->GetTextures()[0], flat.Get());
    EXPECT_EQ(Constant(*clone, "lightIntensity", 4), (std::vector<float>{0.5f, 0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(s_renderer->GetMaterialRenderState(clone.Get()).blendMode, BLEND_ADDITIVE);
    EXPECT_EQ(s_renderer->GetMaterialRenderState(source.Get()).blendMode, BLEND_SOLID);
}

// The engine's vertex-colour shader draws through the DrawData block the
// material fills: a projection that scales x by 0 leaves only a thin column.
TEST_F(MaterialGL, VertexColourShaderDrawsWithTheMaterialsBlock) {
    RefCountedPtr<OGL::Material> material = Make("vtxColor", {}, POSITION | DIFFUSE);
    ASSERT_TRUE(material->IsProgramLoaded());

    OGL::RenderStateCache* cache = s_renderer->GetStateCache();
    RenderTargetDesc targetDesc;
    targetDesc.width = targetDesc.height = 8;
    targetDesc.colorFormat = TEXTURE_RGBA_8888;
    std::unique_ptr<RenderTarget> target(s_renderer->CreateRenderTarget(targetDesc));
    cache->SetRenderTargetAndViewport(static_cast<OGL::RenderTarget*>(target.get()), {0, 0, 8, 8});
    cache->ClearBuffers(true, false, Color4ub(0, 0, 0, 255));

    struct Vertex {
        float x, y, z;
        uint8_t color[4];
    };
    // Large enough to cover the whole -1..1 square before the projection narrows it: the slanted
    // edge runs through the corner (1, 1).
    const Vertex triangle[3] = {
        {-1, -1, 0, {0, 255, 0, 255}}, {3, -1, 0, {0, 255, 0, 255}}, {-1, 3, 0, {0, 255, 0, 255}}};
    RefCountedPtr<VertexBuffer> vb(s_renderer->CreateVertexBuffer(BUFFER_USAGE_STATIC, 3, sizeof(Vertex)));
    std::memcpy(vb->Map(BUFFER_MAP_WRITE), triangle, sizeof(triangle));
    vb->Unmap();
    RefCountedPtr<MeshObject> mesh(
        s_renderer->CreateMeshObject(VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE), vb.Get(), nullptr));

    matrix4x4f squash = matrix4x4f::Identity;
    squash[0] = 0.25f; // x from -1..3 becomes -0.25..0.75
    s_renderer->SetProjection(squash);
    // The material takes up the projection here, so it has to be set before, and the block must be
    // committed before the draw call can see it.
    material->UpdateDrawData();
    s_renderer->GetDrawUniformBuffer(0)->Commit();

    cache->SetRenderState(material->renderState);
    cache->SetProgram(material->EvaluateProgram());
    const auto& bindings = material->GetShader()->GetBufferBindings();
    // The draw call bypasses the renderer, so each block is bound by hand: info.binding is the
    // slot the program reads, info.index the place in the material's list.
    for (const auto& info : bindings)
        cache->SetBufferBinding(info.binding, material->GetBufferBindings()[info.index]);
    mesh->Bind();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    mesh->Release();

    uint8_t row[8 * 4] = {};
    glReadPixels(0, 0, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
    // Pixel centres at x = -0.875 .. 0.875: covered from -0.25 to 0.75.
    for (int x = 0; x < 8; x++) {
        // In the bottom row, y = -0.875, the slanted edge lies at x = 2.875, or 0.71875 after
        // squashing, still right of the centre at 0.625. So pixels 3 to 6, with centres -0.125 to
        // 0.625, are green and the others keep the black of the clear.
        const float centre = -0.875f + 0.25f * x;
        EXPECT_EQ(row[4 * x + 1], centre > -0.25f && centre < 0.75f ? 255 : 0) << x;
    }
    // The cache outlives this test's render target, so it must let go of it before the target is
    // destroyed.
    cache->SetProgram(nullptr);
    cache->SetRenderTarget(nullptr);
}

TEST_F(MaterialGL, EngineShadersBuild) {
    MaterialDescriptor textured;
    textured.textures = 1;
    textured.vertexColors = true;
    textured.alphaTest = true;
    MaterialDescriptor lit;
    lit.lighting = true;
    lit.textures = 1;
    const struct {
        const char* shader;
        MaterialDescriptor desc;
        uint32_t attribs;
    } cases[] = {
        {"vtxColor", {}, POSITION | DIFFUSE},
        {"ui", {}, POSITION | DIFFUSE | UV0},
        {"unlit", {}, POSITION},
        {"unlit", textured, POSITION | DIFFUSE | UV0},
        {"lit", lit, POSITION | NORMAL | UV0},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Make(c.shader, c.desc, c.attribs)->IsProgramLoaded()) << c.shader;
}

TEST_F(MaterialGL, MissingShaderDefinitionIsFatalWithItsFileName) {
    struct FatalCalled {
        std::string message;
    };
    // Throwing leaves CreateMaterial by unwinding, so the test regains control with the message. A
    // type local to the test cannot be confused with another exception.
    Log::SetFatalHandler([](const std::string& message) { throw FatalCalled{message}; });
    try {
        Make("nosuchshader");
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalCalled& fatal) {
        EXPECT_EQ(fatal.message,
                  "Could not load shader 'nosuchshader' from shader definition file nosuchshader.shaderdef");
    }
    // The handler is global, so it is removed before other tests run.
    Log::SetFatalHandler(nullptr);
}
