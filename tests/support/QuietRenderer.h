/*
 * Serves code that needs a live renderer object but not its queued work. Calls not overridden here
 * reach the base class and the driver; the overrides drop their work and return a fixed answer.
 * The render target and the viewport are the exception: they are still stored in the inherited
 * members, so state read from there matches the last call.
 */
#pragma once

#include "graphics/opengl/RendererOGL.h"

#include <vector>

// The OpenGL renderer on the real driver (state, materials, buffers, textures)
// with its queued operations (clears, passes, blits, draws, the command-list
// flush) answered as no-ops. Tests and benchmarks that watch the queued
// operations override the ones they record.
class QuietRenderer : public Graphics::RendererOGL {
public:
    using RendererOGL::RendererOGL;

    bool SwapBuffers() override { return true; }
    bool SetRenderTarget(Graphics::RenderTarget* target) override {
        // Nothing is bound, but base class code that reads this member still finds the target last
        // set.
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
    bool FlushCommandBuffers() override { return true; }
    // Answers false, as DrawMesh does, while DrawBufferDynamic answers true. An override that
    // records draws chooses its own result, which its caller may act on.
    bool DrawBuffer(const Graphics::VertexArray*, Graphics::Material*) override { return false; }
    bool DrawBufferDynamic(Graphics::VertexBuffer*, uint32_t, Graphics::IndexBuffer*, uint32_t, uint32_t,
                           Graphics::Material*) override {
        return true;
    }
    bool DrawMesh(Graphics::MeshObject*, Graphics::Material*) override { return false; }
    void DrawMesh2(const std::vector<Graphics::VertexBuffer*>&, Graphics::IndexBuffer*, Graphics::Material*,
                   uint32_t, uint32_t) override {}
    Graphics::MeshObject* CreateMeshObjectFromArray(const Graphics::VertexArray*, Graphics::IndexBuffer*,
                                                    Graphics::BufferUsage) override {
        // No mesh object exists afterwards, so the caller has to cope with null.
        return nullptr;
    }
};
