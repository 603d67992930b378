/*
 * Builds framebuffers from descriptions and checks both what OpenGL has attached and what the
 * state cache believes is bound. Creating a target or changing its attachments needs the
 * framebuffer bound for a while, so a recurring check is that the cache's active target is the
 * same afterwards as before. Attachments are reference counted, and the counts show when a target
 * takes or drops its hold on a texture. Caches are declared ahead of their targets, so they
 * outlive them.
 */
#include "GLTestContext.h"

#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/TextureGL.h"

#include <memory>

using namespace Graphics;

using RenderTargetGL = GLTest;

namespace {
// With depth format 0 the target has no depth attachment at all; otherwise the flag chooses
// between a depth texture and a renderbuffer. A sample count of 0 asks for an ordinary,
// single-sampled target.
RenderTargetDesc TargetDesc(TextureFormat color, int32_t depth, bool depthTexture, uint16_t samples = 0) {
    RenderTargetDesc desc;
    desc.width = 8;
    desc.height = 4;
    desc.colorFormat = color;
    desc.depthFormat = depth;
    desc.allowDepthTexture = depthTexture;
    desc.numSamples = samples;
    return desc;
}

// Binds the target directly instead of through the cache, because attachment queries answer for
// whichever framebuffer is bound. The -1 stays if OpenGL rejects the query and matches no expected
// value.
GLint Attachment(OGL::RenderTarget& target, GLenum attachment, GLenum param) {
    GLint value = -1;
    target.Bind(OGL::FRAMEBUFFER_READ_DRAW);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, param, &value);
    target.Unbind(OGL::FRAMEBUFFER_READ_DRAW);
    return value;
}
} // namespace

TEST_F(RenderTargetGL, CreationMakesTheAttachmentsTheDescriptionAsksFor) {
    OGL::RenderStateCache cache;
    // The three flags are what must exist after creation. The first two rows differ only in the
    // depth texture flag, and that alone swaps the renderbuffer for a texture.
    const struct {
        RenderTargetDesc desc;
        bool color, depthTexture, renderbuffer;
    } cases[] = {
        {TargetDesc(TEXTURE_RGBA_8888, 1, false), true, false, true},
        {TargetDesc(TEXTURE_RGBA_8888, 1, true), true, true, false},
        {TargetDesc(TEXTURE_RGBA_8888, 0, false), true, false, false},
        {TargetDesc(TEXTURE_RGBA_8888, 1, false, 4), true, false, true},
        {TargetDesc(TEXTURE_NONE, 1, true), false, true, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OGL::RenderTarget> target(OGL::RenderTarget::Create(&cache, c.desc));
        ASSERT_NE(target, nullptr);
        // Creation binds the new framebuffer to fill it; with no target active beforehand, none
        // may be left active after it.
        EXPECT_EQ(cache.GetActiveRenderTarget(), nullptr);
        EXPECT_EQ(target->GetColorTexture() != nullptr, c.color);
        EXPECT_EQ(target->GetDepthTexture() != nullptr, c.depthTexture);
        EXPECT_EQ(target->GetDepthRenderbuffer() != 0, c.renderbuffer);
        if (c.depthTexture) {
            EXPECT_EQ(target->GetDepthTexture()->GetDescriptor().format, TEXTURE_DEPTH);
        }
        // Multisampled colour lives in its own texture target, so a texture made as plain
        // GL_TEXTURE_2D would not do for the row with 4 samples.
        if (c.desc.numSamples) {
            EXPECT_EQ(static_cast<OGL::TextureGL*>(target->GetColorTexture())->GetTarget(),
                      GLuint(GL_TEXTURE_2D_MULTISAMPLE));
        }
    }
}

// A depth format cannot be a colour attachment, so the framebuffer is incomplete:
// no target comes back, and the cache is not left pointing at a deleted one.
TEST_F(RenderTargetGL, IncompleteTargetIsNotReturned) {
    OGL::RenderStateCache cache;
    EXPECT_EQ(OGL::RenderTarget::Create(&cache, TargetDesc(TEXTURE_DEPTH, 1, false)), nullptr);
    EXPECT_EQ(cache.GetActiveRenderTarget(), nullptr);
}

TEST_F(RenderTargetGL, AttachingRestoresTheCurrentTargetAndSwapsReferences) {
    OGL::RenderStateCache cache;
    std::unique_ptr<OGL::RenderTarget> other(
        OGL::RenderTarget::Create(&cache, TargetDesc(TEXTURE_RGBA_8888, 0, false)));
    std::unique_ptr<OGL::RenderTarget> target(
        OGL::RenderTarget::Create(&cache, TargetDesc(TEXTURE_RGBA_8888, 0, false)));
    cache.SetRenderTarget(other.get());

    TextureDescriptor cubeDesc;
    cubeDesc.type = TEXTURE_CUBE_MAP;
    cubeDesc.dataSize = vector3f(4, 4, 1);
    RefCountedPtr<Texture> cube(new OGL::TextureGL(nullptr, cubeDesc, false, false));
    // This second reference keeps the old colour texture alive once the target lets go of it, so
    // its count can still be read: 2 now, 1 after the swap.
    RefCountedPtr<Texture> oldColor(target->GetColorTexture());
    EXPECT_EQ(oldColor->GetRefCount(), 2);

    // Cube face enums are consecutive from GL_TEXTURE_CUBE_MAP_POSITIVE_X in the order +X, -X, +Y,
    // -Y, +Z, -Z, so face 3 is negative Y.
    target->SetCubeFaceTexture(3, cube.Get());
    EXPECT_EQ(cache.GetActiveRenderTarget(), other.get());
    EXPECT_EQ(target->GetColorTexture(), cube.Get());
    EXPECT_EQ(oldColor->GetRefCount(), 1);
    EXPECT_EQ(cube->GetRefCount(), 2);
    EXPECT_EQ(Attachment(*target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE),
              GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);

    // Null detaches: OpenGL then reports no object at the attachment point, and the cube's count
    // falls from 2 to 1, the test's own reference.
    target->SetColorTexture(nullptr);
    EXPECT_EQ(cache.GetActiveRenderTarget(), other.get());
    EXPECT_EQ(cube->GetRefCount(), 1);
    EXPECT_EQ(Attachment(*target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);

    // Without allowDepthTexture a depth texture is ignored.
    target->SetDepthTexture(cube.Get());
    EXPECT_EQ(target->GetDepthTexture(), nullptr);
    cache.SetRenderTarget(nullptr);
}

TEST_F(RenderTargetGL, ClearedTargetReadsBackItsColour) {
    OGL::RenderStateCache cache;
    std::unique_ptr<OGL::RenderTarget> target(
        OGL::RenderTarget::Create(&cache, TargetDesc(TEXTURE_RGBA_8888, 1, true)));
    cache.SetRenderTargetAndViewport(target.get(), {0, 0, 8, 4});
    cache.ClearBuffers(true, true, Color4ub(255, 128, 0, 255));
    uint8_t pixel[4] = {};
    // Pixel (7, 3) is the last one of the 8 by 4 target, so the clear must have covered the full
    // size; with width and height swapped it would lie outside. The buffer starts at zero, so a
    // read that fails cannot match the 255 in red.
    glReadPixels(7, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 128);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    cache.SetRenderTarget(nullptr);
    EXPECT_FALSE(target->IsActive());
}

// Deleting the bound target must not leave the cache holding it: the next
// switch would otherwise unbind freed memory.
TEST_F(RenderTargetGL, DeletingTheBoundTargetLetsTheCacheSwitchOn) {
    OGL::RenderStateCache cache;
    std::unique_ptr<OGL::RenderTarget> other(
        OGL::RenderTarget::Create(&cache, TargetDesc(TEXTURE_RGBA_8888, 0, false)));
    std::unique_ptr<OGL::RenderTarget> target(
        OGL::RenderTarget::Create(&cache, TargetDesc(TEXTURE_RGBA_8888, 0, false)));
    cache.SetRenderTarget(target.get());
    target.reset();
    EXPECT_EQ(cache.GetActiveRenderTarget(), nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Leaving the deleted target is the step that would touch its memory if the cache still held
    // the pointer; the query then shows that the new framebuffer was truly bound.
    cache.SetRenderTarget(other.get());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), other->GetFramebuffer());
    cache.SetRenderTarget(nullptr);
}
