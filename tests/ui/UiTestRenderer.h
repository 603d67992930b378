#pragma once

#include "core/FileSystem.h"
#include "graphics/opengl/RendererOGL.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

// The OpenGL renderer on the real driver (materials, buffers, textures), with
// the queued operations that the bridge issues recorded instead of executed.
class RecordingRenderer : public Graphics::RendererOGL {
public:
    struct Draw {
        Graphics::ViewportExtents scissor;
        uint32_t firstVertex;
        uint32_t firstIndex;
        uint32_t count;
        Graphics::Material* material;
    };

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
    bool SetScissor(const Graphics::ViewportExtents& extents) override {
        m_scissor = extents;
        return true;
    }
    bool ClearScreen(Color4ub, bool) override { return true; }
    bool ClearDepthBuffer() override { return true; }
    bool SetViewport(const Graphics::ViewportExtents& extents) override {
        m_viewport = extents;
        return true;
    }
    bool SetPerspectiveProjection(float, float, float, float) override { return true; }
    bool SetOrthographicProjection(float, float, float, float, float, float) override { return true; }
    bool SetWireFrameMode(bool) override { return true; }
    bool FlushCommandBuffers() override {
        flushes++;
        return true;
    }
    bool DrawBuffer(const Graphics::VertexArray*, Graphics::Material*) override { return false; }
    bool DrawBufferDynamic(Graphics::VertexBuffer*, uint32_t firstVertex, Graphics::IndexBuffer*,
                           uint32_t firstIndex, uint32_t count, Graphics::Material* material) override {
        draws.push_back({m_scissor, firstVertex, firstIndex, count, material});
        projections.push_back(m_projection);
        return true;
    }
    bool DrawMesh(Graphics::MeshObject*, Graphics::Material*) override { return false; }
    void DrawMesh2(const std::vector<Graphics::VertexBuffer*>&, Graphics::IndexBuffer*, Graphics::Material*,
                   uint32_t, uint32_t) override {}
    Graphics::MeshObject* CreateMeshObjectFromArray(const Graphics::VertexArray*, Graphics::IndexBuffer*,
                                                    Graphics::BufferUsage) override {
        return nullptr;
    }

    void Clear() {
        draws.clear();
        projections.clear();
        flushes = 0;
    }

    std::vector<Draw> draws;
    std::vector<matrix4x4f> projections;
    int flushes = 0;

private:
    Graphics::ViewportExtents m_scissor;
};

// One hidden window with a GL 3.2 core context and one renderer per test
// program, kept until the program ends.
class UiGLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (s_renderer)
            return;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        s_window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 200,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(s_window, nullptr) << SDL_GetError();
        SDL_GLContext context = SDL_GL_CreateContext(s_window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        ASSERT_TRUE(result == GLEW_OK || result == 4) << glewGetErrorString(result);
        while (glGetError() != GL_NO_ERROR) {
        }
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        Graphics::Renderer::Settings settings;
        settings.width = 320;
        settings.height = 200;
        s_renderer = new RecordingRenderer(s_window, settings, context);
    }

    static inline SDL_Window* s_window = nullptr;
    static inline RecordingRenderer* s_renderer = nullptr;
};
