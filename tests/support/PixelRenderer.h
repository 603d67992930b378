#pragma once

#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/RendererOGL.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <vector>

// Pixel tests draw through the complete OpenGL renderer, set up with the
// program's depth convention, into a render target read back afterwards.

// A frame read back, rows from the top.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return &rgba[size_t(((height - 1 - y) * width + x) * 4)]; }
};

// The renderer on a test window: depth from 0 to 1, cleared to 0, greater
// depths pass, as the program sets it up. Tests keep it for the whole
// program, with the window. R may be a class derived from the renderer that
// watches what is queued.
template <typename R = Graphics::RendererOGL>
R* MakePixelRenderer(SDL_Window* window, int width, int height) {
    Graphics::Renderer::Settings settings;
    settings.width = width;
    settings.height = height;
    auto* renderer = new R(window, settings, nullptr);
    Graphics::OGL::InitGLFunctions(false, true);
    Graphics::OGL::SetFixedGLState();
    return renderer;
}

// A colour and depth target of the size, or null when it cannot be made.
inline std::unique_ptr<Graphics::RenderTarget> MakePixelTarget(Graphics::Renderer* renderer, int width,
                                                               int height) {
    Graphics::RenderTargetDesc desc;
    desc.width = uint16_t(width);
    desc.height = uint16_t(height);
    desc.colorFormat = Graphics::TEXTURE_RGBA_8888;
    desc.depthFormat = 1;
    return std::unique_ptr<Graphics::RenderTarget>(renderer->CreateRenderTarget(desc));
}

// Makes the target current for a frame and clears it, depth included.
inline void BeginPixelFrame(Graphics::Renderer* renderer, Graphics::RenderTarget* target, Color4ub clear) {
    const Graphics::RenderTargetDesc& desc = target->GetDesc();
    renderer->SetRenderTarget(target);
    renderer->SetViewport({0, 0, desc.width, desc.height});
    renderer->ClearScreen(clear, true);
}

// Runs what was queued and reads the target back.
inline PixelImage ReadPixelFrame(Graphics::Renderer* renderer, Graphics::RenderTarget* target) {
    renderer->FlushCommandBuffers();
    PixelImage image;
    image.width = target->GetDesc().width;
    image.height = target->GetDesc().height;
    image.rgba.resize(size_t(image.width * image.height * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER,
                      static_cast<Graphics::OGL::RenderTarget*>(target)->GetFramebuffer());
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return image;
}
