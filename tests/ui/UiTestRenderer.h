#pragma once

#include "../support/QuietRenderer.h"
#include "../support/TestGLWindow.h"
#include "core/FileSystem.h"
#include "graphics/VertexArray.h"
#include "graphics/opengl/MaterialGL.h"

#include <gtest/gtest.h>

#include <vector>

// The OpenGL renderer on the real driver (materials, buffers, textures), with
// the queued operations that the bridge issues recorded instead of executed.
class RecordingRenderer : public QuietRenderer {
public:
    struct Draw {
        Graphics::ViewportExtents scissor;
        uint32_t firstVertex;
        uint32_t firstIndex;
        uint32_t count;
        Graphics::Material* material;
        // The material's push-constant bytes at the draw.
        std::vector<uint8_t> pushConstants;
    };

    using QuietRenderer::QuietRenderer;

    bool SetScissor(const Graphics::ViewportExtents& extents) override {
        m_scissor = extents;
        return true;
    }
    bool FlushCommandBuffers() override {
        flushes++;
        return true;
    }
    bool DrawBufferDynamic(Graphics::VertexBuffer*, uint32_t firstVertex, Graphics::IndexBuffer*,
                           uint32_t firstIndex, uint32_t count, Graphics::Material* material) override {
        std::vector<uint8_t> constants;
        if (auto* gl = dynamic_cast<Graphics::OGL::Material*>(material))
            constants = gl->GetPushConstantData();
        draws.push_back({m_scissor, firstVertex, firstIndex, count, material, std::move(constants)});
        projections.push_back(m_projection);
        return true;
    }

    // A vertex array's draw: the material, the textures bound to it and the
    // vertices' positions.
    struct ArrayDraw {
        Graphics::Material* material;
        std::vector<Graphics::Texture*> textures;
        std::vector<vector3f> positions;
    };
    bool DrawBuffer(const Graphics::VertexArray* vertices, Graphics::Material* material) override {
        std::vector<Graphics::Texture*> textures;
        if (auto* gl = dynamic_cast<Graphics::OGL::Material*>(material))
            textures = gl->GetTextures();
        arrayDraws.push_back({material, std::move(textures), vertices->position});
        return true;
    }

    void Clear() {
        draws.clear();
        arrayDraws.clear();
        projections.clear();
        flushes = 0;
    }

    std::vector<Draw> draws;
    std::vector<ArrayDraw> arrayDraws;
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
        SDL_GLContext context = nullptr;
        const std::string error = OpenTestGLWindow(320, 200, s_window, context);
        ASSERT_EQ(error, "");
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        Graphics::Renderer::Settings settings;
        settings.width = 320;
        settings.height = 200;
        s_renderer = new RecordingRenderer(s_window, settings, context);
    }

    static inline SDL_Window* s_window = nullptr;
    static inline RecordingRenderer* s_renderer = nullptr;
};
