/*
 * Exercises the parts of the renderer that keep books: the factory registry, the texture cache,
 * saved matrices and state, per-frame uniform buffers and creation counters. Apart from the
 * registry test, the tests work on one static renderer from the fixture, so what a test leaves set
 * or counted can be seen by the next. That is why they compare counters with an earlier reading,
 * end a frame before starting, or clear the render target on the way out. EndFrame is the point
 * where frame statistics are settled and uniform buffers are emptied.
 */
#include "TestRenderer.h"

#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/TextureGL.h"
#include "graphics/opengl/UniformBufferGL.h"

#include <memory>

using namespace Graphics;

using RendererOGLTest = RendererTest;

TEST(Renderer, RegistryNamesTheBackEnds) {
    EXPECT_STREQ(GetRendererName(RENDERER_OPENGL_3), "Opengl 3.x");
    EXPECT_STREQ(GetRendererName(RENDERER_DUMMY), "Dummy");
    EXPECT_EQ(GetRendererFactory(RENDERER_DUMMY), nullptr);
    // A lambda without captures converts to a plain function pointer, so the registry can store it
    // and the comparison below can find the same address again.
    auto factory = [](const Renderer::Settings&) -> Renderer* { return nullptr; };
    EXPECT_EQ(RegisterRenderer(RENDERER_DUMMY, factory), RENDERER_DUMMY);
    EXPECT_EQ(GetRendererFactory(RENDERER_DUMMY), factory);
}

TEST_F(RendererOGLTest, TextureCacheKeepsTheLatestTexturePerKey) {
    RefCountedPtr<Texture> first(s_renderer->CreateTexture(TextureDescriptor()));
    RefCountedPtr<Texture> second(s_renderer->CreateTexture(TextureDescriptor()));
    EXPECT_EQ(s_renderer->GetCachedTexture("model", "a.png"), nullptr);
    s_renderer->AddCachedTexture("model", "a.png", first.Get());
    // The key is the pair of type and name: the same file name under "ui" is a separate entry and
    // does not replace the one under "model".
    s_renderer->AddCachedTexture("ui", "a.png", second.Get());
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(s_renderer->GetCachedTexture("model", "a.png"), first.Get());
    EXPECT_EQ(s_renderer->GetCachedTexture("ui", "a.png"), second.Get());

    // Replacing an entry releases the texture it held, so the first one is back to the test's own
    // reference. The second now has three: the test's, and one for each of the two keys.
    s_renderer->AddCachedTexture("model", "a.png", second.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 3);
    EXPECT_EQ(s_renderer->GetCachedTexture("model", "a.png"), second.Get());
    // Adding the same texture again under its key keeps it alive.
    s_renderer->AddCachedTexture("model", "a.png", second.Get());
    EXPECT_EQ(second->GetRefCount(), 3);

    s_renderer->EndFrame();
    const Stats& stats = s_renderer->GetStats();
    // The statistic counts cache entries, not distinct textures: both keys hold the same texture
    // by now, yet the result is 2.
    EXPECT_EQ(const_cast<Stats&>(stats).GetStatCount(Stats::STAT_NUM_TEXTURE2D), 2);
}

TEST_F(RendererOGLTest, MatrixTicketRestoresTheTransform) {
    matrix4x4f saved = matrix4x4f::Identity;
    // One changed element is enough to tell the saved matrix from the identity set inside the
    // block; otherwise a ticket that restored nothing would pass.
    saved[12] = 3.0f;
    s_renderer->SetTransform(saved);
    {
        // The ticket takes its copy here and puts it back when it is destroyed, so the inner block
        // decides when that happens.
        Renderer::MatrixTicket ticket(s_renderer);
        s_renderer->SetTransform(matrix4x4f::Identity);
    }
    EXPECT_EQ(s_renderer->GetTransform(), saved);
}

TEST_F(RendererOGLTest, DrawUniformBuffersGrowOnDemandAndRecycleAtFrameEnd) {
    s_renderer->EndFrame();
    // Earlier frames may have left blocks in the first buffer: all but 256
    // bytes of what it has left are taken.
    OGL::UniformLinearBuffer* first = s_renderer->GetDrawUniformBuffer(256);
    // Leaves exactly 256 bytes free: a request for 256 still fits and gets the same buffer, while
    // one for 257 has to go to another.
    ASSERT_NE(first->Allocate(first->GetFreeSize() - 256).data, nullptr);
    first->Unmap();
    EXPECT_EQ(s_renderer->GetDrawUniformBuffer(256), first);
    OGL::UniformLinearBuffer* second = s_renderer->GetDrawUniformBuffer(257);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetCapacity(), RendererOGL::DRAW_UNIFORM_BUFFER_SIZE);

    // A request above the usual size gets a buffer that holds it.
    OGL::UniformLinearBuffer* big =
        s_renderer->GetDrawUniformBuffer(RendererOGL::DRAW_UNIFORM_BUFFER_SIZE + 1);
    EXPECT_GE(big->GetFreeSize(), RendererOGL::DRAW_UNIFORM_BUFFER_SIZE + 1);
    ASSERT_NE(big->Allocate(RendererOGL::DRAW_UNIFORM_BUFFER_SIZE + 1).data, nullptr);
    big->Unmap();

    s_renderer->EndFrame();
    Stats& stats = s_renderer->GetStats();
    // Two blocks were allocated, one from the first buffer and one from the big one. The second
    // buffer was handed out but nothing was allocated from it, so it counts as a buffer and not as
    // a suballocation.
    EXPECT_EQ(stats.GetStatCount(Stats::STAT_NUM_UNIFORM_SUBALLOCS), 2);
    EXPECT_EQ(stats.GetStatCount(Stats::STAT_NUM_UNIFORM_BUFFERS),
              int32_t(s_renderer->GetNumDrawUniformBuffers()));
    // Ending the frame empties the buffers for reuse rather than freeing them; the pointer taken
    // before is still valid and reports no used bytes. The light data binding is dropped too, as
    // it belonged to the finished frame.
    EXPECT_EQ(first->GetSize(), 0u);
    EXPECT_EQ(s_renderer->GetLightUniformBuffer().buffer, nullptr);
}

TEST_F(RendererOGLTest, FactoriesCountBuffersAndKeepTheCurrentTarget) {
    Stats& stats = s_renderer->GetStats();
    // The counter already includes earlier work, so the difference is checked. The vertex buffer,
    // index buffer, uniform buffer and mesh object add one each, which makes 4.
    const int32_t before = stats.GetStatCount(Stats::STAT_CREATE_BUFFER);
    RefCountedPtr<VertexBuffer> vb(s_renderer->CreateVertexBuffer(BUFFER_USAGE_DYNAMIC, 10, 12));
    RefCountedPtr<IndexBuffer> ib(s_renderer->CreateIndexBuffer(6, BUFFER_USAGE_STATIC, false));
    RefCountedPtr<UniformBuffer> ub(s_renderer->CreateUniformBuffer(64, BUFFER_USAGE_STATIC));
    RefCountedPtr<MeshObject> mesh(
        s_renderer->CreateMeshObject(VertexFormatDesc::FromAttribSet(POSITION), vb.Get(), ib.Get()));
    EXPECT_EQ(stats.GetStatCount(Stats::STAT_CREATE_BUFFER) - before, 4);

    RenderTargetDesc desc;
    desc.width = desc.height = 4;
    desc.colorFormat = TEXTURE_RGBA_8888;
    desc.depthFormat = 1;
    std::unique_ptr<RenderTarget> current(s_renderer->CreateRenderTarget(desc));
    s_renderer->SetRenderTarget(current.get());
    // Set on the cache as well, because the check below asks the cache, not the renderer, which
    // target is active. Creating the second target binds its framebuffer, and the first must be
    // active again afterwards.
    s_renderer->GetStateCache()->SetRenderTarget(static_cast<OGL::RenderTarget*>(current.get()));
    std::unique_ptr<RenderTarget> other(s_renderer->CreateRenderTarget(desc));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(s_renderer->GetStateCache()->GetActiveRenderTarget(),
              static_cast<OGL::RenderTarget*>(current.get()));
    // Both the renderer and the cache let go of the target before it is destroyed at the end of
    // the scope.
    s_renderer->SetRenderTarget(nullptr);
    s_renderer->GetStateCache()->SetRenderTarget(nullptr);
}

TEST_F(RendererOGLTest, StateTicketRestoresWhatItFound) {
    matrix4x4f transform = matrix4x4f::Identity, projection = matrix4x4f::Identity;
    transform[12] = 1.0f;
    projection[0] = 2.0f;
    s_renderer->SetTransform(transform);
    s_renderer->SetProjection(projection);
    s_renderer->SetViewport({1, 2, 3, 4});
    s_renderer->SetRenderTarget(nullptr);
    RenderTargetDesc desc;
    desc.width = desc.height = 4;
    desc.colorFormat = TEXTURE_RGBA_8888;
    std::unique_ptr<RenderTarget> target(s_renderer->CreateRenderTarget(desc));
    {
        // Each value set inside the block differs from the one set before it, so all four checks
        // depend on the ticket's destructor. The target is created outside the block and is still
        // alive when the ticket switches away from it.
        Renderer::StateTicket ticket(s_renderer);
        s_renderer->SetTransform(matrix4x4f::Identity);
        s_renderer->SetProjection(matrix4x4f::Identity);
        s_renderer->SetViewport({0, 0, 64, 64});
        s_renderer->SetRenderTarget(target.get());
    }
    EXPECT_EQ(s_renderer->GetTransform(), transform);
    EXPECT_EQ(s_renderer->GetProjection(), projection);
    EXPECT_EQ(s_renderer->GetViewport(), (ViewportExtents{1, 2, 3, 4}));
    EXPECT_EQ(s_renderer->GetRenderTarget(), nullptr);
    EXPECT_EQ(s_renderer->GetNumLights(), 0u);
}
