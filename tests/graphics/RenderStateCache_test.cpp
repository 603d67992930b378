/*
 * Checks the cache that sits between the renderer and OpenGL's global state, mostly by asking
 * OpenGL itself what is set after a call. Render states and vertex layouts are first registered by
 * description, and the 64-bit hash that comes back is what later calls take; textures and uniform
 * ranges are bound by slot number. Each test builds its own cache, while the GL context belongs to
 * the fixture and outlasts a test. Tests that move the active texture unit therefore put it back
 * to unit 0 at the end.
 */
#include "GLTestContext.h"

#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/TextureGL.h"
#include "graphics/opengl/UniformBufferGL.h"

using namespace Graphics;

using RenderStateCacheGL = GLTest;

namespace {
// Fills five fields and leaves the rest of the description, such as the primitive type, at its
// default. A caller naming only a blend mode gets back-face culling, depth test and depth write
// on, and scissor off.
RenderStateDesc State(BlendMode blend, FaceCullMode cull = CULL_BACK, bool depthTest = true,
                      bool depthWrite = true, bool scissor = false) {
    RenderStateDesc desc;
    desc.blendMode = blend;
    desc.cullMode = cull;
    desc.depthTest = depthTest;
    desc.depthWrite = depthWrite;
    desc.scissorTest = scissor;
    return desc;
}

// Starting from -1 makes a rejected query visible: OpenGL writes nothing on an error, and a start
// value of 0 would pass for GL_FALSE, GL_ZERO or "nothing bound". There is room for one integer,
// so names that answer several values must not be passed.
GLint Get(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}
} // namespace

// Handles computed with an independent lookup3 hashword2 over the six state
// words: render_state_model.py beside this file.
TEST_F(RenderStateCacheGL, HandlesAreContentHashes) {
    OGL::RenderStateCache cache;
    const uint64_t solid = cache.InternRenderState(RenderStateDesc());
    EXPECT_EQ(solid, 0x12b9b0dcb11b59a5ull);
    // Interning an equal description again gives the same handle and adds no entry, so the count
    // below stays at 1.
    EXPECT_EQ(cache.InternRenderState(RenderStateDesc()), solid);
    EXPECT_EQ(cache.GetNumRenderStates(), 1u);

    RenderStateDesc scissor;
    scissor.scissorTest = true;
    EXPECT_EQ(cache.InternRenderState(scissor), 0xcfd61bfc5daebff4ull);
    RenderStateDesc lines;
    lines.primitiveType = PRIMITIVE_LINES;
    lines.cullMode = CULL_NONE;
    lines.depthWrite = false;
    EXPECT_EQ(cache.InternRenderState(lines), 0x2cb32a031fa0f8d2ull);
    EXPECT_EQ(cache.GetNumRenderStates(), 3u);
    EXPECT_EQ(cache.GetRenderStateDesc(0x2cb32a031fa0f8d2ull), lines);
    // An unknown handle answers the current state.
    EXPECT_EQ(cache.GetRenderStateDesc(42), RenderStateDesc());
}

TEST_F(RenderStateCacheGL, StatesReachOpenGL) {
    OGL::RenderStateCache cache;
    const struct {
        BlendMode mode;
        GLint srcRGB, dstRGB, srcAlpha, dstAlpha;
        GLboolean enabled;
    } blends[] = {
        {BLEND_SOLID, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO, GL_FALSE},
        {BLEND_ADDITIVE, GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_TRUE},
        {BLEND_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_TRUE},
        {BLEND_ALPHA_ONE, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_TRUE},
        {BLEND_ALPHA_PREMULT, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_TRUE},
        {BLEND_REPLACE_ALPHA, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ZERO, GL_TRUE},
        {BLEND_DEST_ALPHA_MASK, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
         GL_TRUE},
    };
    // The rows run through one cache, so each mode also has to replace the factors of the row
    // before it. BLEND_REPLACE_ALPHA is the row whose colour and alpha factors differ: ZERO/ONE
    // keeps the destination colour, while SRC_COLOR/ZERO multiplies source alpha by itself, so
    // under the default add equation 0.5 is stored as 0.25.
    for (const auto& b : blends) {
        cache.SetRenderState(cache.InternRenderState(State(b.mode)));
        EXPECT_EQ(glIsEnabled(GL_BLEND), b.enabled) << b.mode;
        EXPECT_EQ(Get(GL_BLEND_SRC_RGB), b.srcRGB) << b.mode;
        EXPECT_EQ(Get(GL_BLEND_DST_RGB), b.dstRGB) << b.mode;
        EXPECT_EQ(Get(GL_BLEND_SRC_ALPHA), b.srcAlpha) << b.mode;
        EXPECT_EQ(Get(GL_BLEND_DST_ALPHA), b.dstAlpha) << b.mode;
    }
    // This state and the next differ in culling, depth test and scissor, so those switches are
    // seen moving both ways: a cache that could turn scissor on but not off would fail at the last
    // check.
    cache.SetRenderState(cache.InternRenderState(State(BLEND_SOLID, CULL_FRONT, false, false, true)));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Get(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    cache.SetRenderState(cache.InternRenderState(State(BLEND_SOLID, CULL_NONE)));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// A repeated handle costs nothing until a frame reset, which re-sends every part.
TEST_F(RenderStateCacheGL, ResetFrameForcesTheNextStateOut) {
    OGL::RenderStateCache cache;
    const uint64_t solid = cache.InternRenderState(State(BLEND_SOLID));
    cache.SetRenderState(solid);
    // Blending is switched on behind the cache's back as a marker. If the repeated handle sends
    // nothing, the marker survives; once the frame reset has cleared the active handle to 0, the
    // same handle goes out again and switches blending off.
    glEnable(GL_BLEND);
    cache.SetRenderState(solid);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    cache.ResetFrame();
    EXPECT_EQ(cache.GetActiveRenderStateHash(), 0u);
    cache.SetRenderState(solid);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // An unknown handle keeps the current state and becomes the active handle.
    cache.SetRenderState(1234);
    EXPECT_EQ(cache.GetActiveRenderStateHash(), 1234u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(RenderStateCacheGL, TexturesOfAnotherTargetAreUnboundFirst) {
    // Declared before the textures, so it is destroyed after them; they were given its address,
    // and their deletion has to reach a live cache.
    OGL::RenderStateCache cache;
    TextureDescriptor desc;
    desc.dataSize = vector3f(2, 2, 1);
    RefCountedPtr<OGL::TextureGL> flatA(new OGL::TextureGL(&cache, desc, false, false));
    RefCountedPtr<OGL::TextureGL> flatB(new OGL::TextureGL(&cache, desc, false, false));
    desc.type = TEXTURE_CUBE_MAP;
    RefCountedPtr<OGL::TextureGL> cube(new OGL::TextureGL(&cache, desc, false, false));

    cache.SetTexture(2, cube.Get());
    // Texture binding queries answer for the active unit, so unit 2 has to be selected before
    // reading. One unit holds a separate binding for each texture target, which is why a cube map
    // could stay bound beside a 2D texture unless it is unbound explicitly.
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_CUBE_MAP), GLint(cube->GetTextureID()));
    cache.SetTexture(2, flatA.Get());
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), GLint(flatA->GetTextureID()));
    cache.SetTexture(2, flatB.Get());
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), GLint(flatB->GetTextureID()));

    cache.ResetFrame();
    // Selected again because the reset may leave another unit active, and the query would then
    // describe the wrong one.
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
}

// A deleted texture leaves no pointer behind: whatever is made next, even at
// the same address, is really bound when asked for.
TEST_F(RenderStateCacheGL, DeletedTexturesAreForgotten) {
    OGL::RenderStateCache cache;
    TextureDescriptor desc;
    desc.dataSize = vector3f(2, 2, 1);
    RefCountedPtr<OGL::TextureGL> first(new OGL::TextureGL(&cache, desc, false, false));
    cache.SetTexture(1, first.Get());
    // The same texture sits in two slots, so deletion has to clear both; forgetting just the first
    // match would leave unit 3 with a stale pointer.
    cache.SetTexture(3, first.Get());
    // Drops the last reference. OpenGL resets the units that held the texture to 0, so a slot
    // still remembering the old address could take the next texture for the bound one, skip the
    // bind and leave the unit empty.
    first.Reset();
    RefCountedPtr<OGL::TextureGL> second(new OGL::TextureGL(&cache, desc, false, false));
    for (uint32_t unit : {1u, 3u}) {
        cache.SetTexture(unit, second.Get());
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), GLint(second->GetTextureID())) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(RenderStateCacheGL, ClearKeepsTheStateItFound) {
    OGL::RenderStateCache cache;
    // glClear obeys the depth mask and the scissor box. A state with depth writes off and scissor
    // on is thus one that a full depth clear has to override for a moment, and the checks below
    // read from OpenGL that the override did not stay.
    cache.SetRenderState(cache.InternRenderState(State(BLEND_SOLID, CULL_BACK, false, false, true)));
    cache.ClearBuffers(false, true, Color4ub(0, 0, 0, 255));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(RenderStateCacheGL, UniformRangesAreBoundOnChangeOnly) {
    OGL::RenderStateCache cache;
    OGL::UniformLinearBuffer buffer(1024);
    const BufferBinding empty;
    cache.SetBufferBinding(4, empty);
    // Indexed binding points need glGetIntegeri_v with the slot number; the plain query would
    // report the general uniform buffer binding instead.
    GLint bound = -1;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 4, &bound);
    EXPECT_EQ(bound, 0);

    // The range covers bytes 256 to 319 of the 1024. Range offsets must be multiples of the
    // driver's uniform offset alignment, which OpenGL allows to be at most 256, so this offset is
    // valid on any conforming driver.
    cache.SetBufferBinding(4, {&buffer, 256, 64});
    GLint start = -1, size = -1;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 4, &bound);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_START, 4, &start);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, 4, &size);
    EXPECT_EQ(bound, GLint(buffer.GetBuffer()));
    EXPECT_EQ(start, 256);
    EXPECT_EQ(size, 64);
}

TEST_F(RenderStateCacheGL, VertexLayoutsAreCachedByHash) {
    OGL::RenderStateCache cache;
    const VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(POSITION | UV0);
    const uint64_t hash = cache.CacheVertexDesc(desc);
    EXPECT_EQ(hash, desc.Hash());
    const uint32_t vao = cache.GetVertexArrayObject(hash);
    EXPECT_NE(vao, 0u);
    EXPECT_EQ(cache.CacheVertexDesc(desc), hash);
    EXPECT_EQ(cache.GetNumVertexDescs(), 1u);
    EXPECT_EQ(cache.GetVertexArrayObject(hash), vao);
    // A hash that was never cached answers 0, which is no vertex array object; the lookup does not
    // create one.
    EXPECT_EQ(cache.GetVertexArrayObject(hash + 1), 0u);
}
