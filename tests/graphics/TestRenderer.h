#pragma once

#include "GLTestContext.h"

#include "core/FileSystem.h"
#include "graphics/opengl/RendererOGL.h"

// The OpenGL renderer with its queued operations (clears, passes, draws, the
// command-list flush) answered as no-ops, so that its state, lights, uniform
// buffers, factories and materials can be tested on the real driver.
class TestRenderer : public Graphics::RendererOGL {
public:
    using RendererOGL::RendererOGL;

    bool SwapBuffers() override { return true; }
    bool SetRenderTarget(Graphics::RenderTarget* target) override {
        m_currentRenderTarget = target;
        return true;
    }
    void CopyRenderTarget(Graphics::RenderTarget*, Graphics::RenderTarget*, const Graphics::ViewportExtents&,
                          const Graphics::ViewportExtents&, bool) override {}
    void ResolveRenderTarget(Graphics::RenderTarget*, Graphics::RenderTarget*,
                             const Graphics::ViewportExtents&) override {}
    bool SetScissor(const Graphics::ViewportExtents&) override { return true; }
    bool ClearScreen(Color4ub, bool) override { return true; }
    bool ClearDepthBuffer() override { return true; }
    bool SetViewport(const Graphics::ViewportExtents& extents) override {
        m_viewport = extents;
        return true;
    }
    bool SetPerspectiveProjection(float, float, float, float) override { return true; }
    bool SetOrthographicProjection(float, float, float, float, float, float) override { return true; }
    bool SetWireFrameMode(bool) override { return true; }
    bool FlushCommandBuffers() override { return false; }
    bool DrawBuffer(const Graphics::VertexArray*, Graphics::Material*) override { return false; }
    bool DrawBufferDynamic(Graphics::VertexBuffer*, uint32_t, Graphics::IndexBuffer*, uint32_t, uint32_t,
                           Graphics::Material*) override {
        return false;
    }
    bool DrawMesh(Graphics::MeshObject*, Graphics::Material*) override { return false; }
    void DrawMesh2(const std::vector<Graphics::VertexBuffer*>&, Graphics::IndexBuffer*, Graphics::Material*,
                   uint32_t, uint32_t) override {}
    Graphics::MeshObject* CreateMeshObjectFromArray(const Graphics::VertexArray*, Graphics::IndexBuffer*,
                                                    Graphics::BufferUsage) override {
        return nullptr;
    }
};

// One renderer per test program over the shared test context; it is never
// destroyed, like the context it holds.
class RendererTest : public GLTest {
protected:
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        if (!s_renderer) {
            // The engine's own shaders come from the data folder (tests run in the repository root).
            FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
            Graphics::Renderer::Settings settings;
            settings.width = 64;
            settings.height = 64;
            s_renderer = new TestRenderer(s_window, settings, s_context);
        }
    }

    static inline TestRenderer* s_renderer = nullptr;
};
