#include "GLTestContext.h"

#include "../support/PixelRenderer.h"
#include "core/FileSystem.h"
#include "graphics/VertexArray.h"

#include <memory>

using namespace Graphics;

namespace {

// A target deleted while the renderer still draws into it, or while blits
// and draws for it wait in the command list: nothing queued may reach it
// (under ASan a use would abort the test), and the window takes its place.
// The complete renderer has a window and context of its own, so the state
// the other tests' renderer leaves in the shared context cannot mislead it.
class RenderTargetDeletion : public GLTest {
protected:
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        if (!s_full) {
            FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
            ASSERT_EQ(OpenTestGLWindow(64, 64, s_ownWindow, s_ownContext), "");
            s_full = MakePixelRenderer(s_ownWindow, 64, 64);
            SDL_GL_MakeCurrent(s_window, s_context);
        }
    }
    void SetUp() override {
        GLTest::SetUp();
        SDL_GL_MakeCurrent(s_ownWindow, s_ownContext);
    }
    void TearDown() override {
        s_full->SetRenderTarget(nullptr);
        s_full->FlushCommandBuffers();
        m_material.Reset();
        GLTest::TearDown();
        SDL_GL_MakeCurrent(s_window, s_context);
    }

    // A red triangle over the whole viewport, queued.
    void QueueTriangle() {
        if (!m_material) {
            RenderStateDesc state;
            state.depthTest = false;
            state.cullMode = CULL_NONE;
            m_material.Reset(s_full->CreateMaterial("vtxColor", MaterialDescriptor(), state,
                                                    VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE)));
        }
        VertexArray triangle(POSITION | DIFFUSE);
        for (const vector3f& p : {vector3f(-1, -1, 0), vector3f(3, -1, 0), vector3f(-1, 3, 0)})
            triangle.Add(p, Color4ub(255, 0, 0, 255));
        s_full->SetTransform(matrix4x4f::Identity);
        s_full->SetProjection(matrix4x4f::Identity);
        ASSERT_TRUE(s_full->DrawBuffer(&triangle, m_material.Get()));
    }

    static Color4ub WindowPixel() {
        uint8_t p[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Color4ub(p[0], p[1], p[2], p[3]);
    }

    static inline SDL_Window* s_ownWindow = nullptr;
    static inline SDL_GLContext s_ownContext = nullptr;
    static inline RendererOGL* s_full = nullptr;
    RefCountedPtr<Material> m_material;
};

TEST_F(RenderTargetDeletion, ACurrentTargetDeletedWithWorkQueuedLeavesTheWindowCurrent) {
    std::unique_ptr<RenderTarget> other = MakePixelTarget(s_full, 8, 8);
    ASSERT_NE(other, nullptr);
    BeginPixelFrame(s_full, other.get(), Color4ub(0, 0, 255, 255));
    std::unique_ptr<RenderTarget> doomed = MakePixelTarget(s_full, 8, 8);
    BeginPixelFrame(s_full, doomed.get(), Color4ub(0, 255, 0, 255));
    QueueTriangle();
    s_full->CopyRenderTarget(doomed.get(), other.get(), {0, 0, 8, 8}, {0, 0, 8, 8}, false);
    s_full->ResolveRenderTarget(other.get(), doomed.get(), {0, 0, 8, 8});
    QueueTriangle();
    doomed.reset();
    EXPECT_EQ(s_full->GetRenderTarget(), nullptr);

    // What follows goes to the window.
    s_full->SetViewport({0, 0, 64, 64});
    s_full->ClearScreen(Color4ub(255, 255, 0, 255), true);
    s_full->FlushCommandBuffers();
    EXPECT_EQ(WindowPixel(), Color4ub(255, 255, 0, 255));
    EXPECT_TRUE(s_full->SwapBuffers()) << "no blit from the deleted target";

    // The other target was cleared before and nothing of the deleted one's reached it.
    const PixelImage image = ReadPixelFrame(s_full, other.get());
    const uint8_t* p = image.At(4, 4);
    EXPECT_EQ(Color4ub(p[0], p[1], p[2], p[3]), Color4ub(0, 0, 255, 255));
}

TEST_F(RenderTargetDeletion, DeletingAnotherTargetKeepsTheCurrentOnesWork) {
    std::unique_ptr<RenderTarget> doomed = MakePixelTarget(s_full, 8, 8);
    std::unique_ptr<RenderTarget> current = MakePixelTarget(s_full, 8, 8);
    BeginPixelFrame(s_full, current.get(), Color4ub(0, 0, 0, 255));
    s_full->CopyRenderTarget(doomed.get(), current.get(), {0, 0, 8, 8}, {0, 0, 8, 8}, false);
    QueueTriangle();
    doomed.reset();
    EXPECT_EQ(s_full->GetRenderTarget(), current.get());
    const PixelImage image = ReadPixelFrame(s_full, current.get());
    const uint8_t* p = image.At(4, 4);
    EXPECT_EQ(Color4ub(p[0], p[1], p[2], p[3]), Color4ub(255, 0, 0, 255)) << "its draw still ran";
}

} // namespace
