#pragma once

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"

#include "graphics/Graphics.h"
#include "graphics/TextureBuilder.h"

// The views' pixel tests: one renderer on a hidden window for the whole
// program, the repository's data as the game data, and a target of the
// window's size to draw into and read back.
constexpr int kViewSize = 96;

inline Graphics::RendererOGL* ViewsTestRenderer() {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    static Graphics::RendererOGL* renderer = nullptr;
    if (!renderer && OpenTestGLWindow(kViewSize, kViewSize, window, context).empty()) {
        InitTestFileSystem();
        Graphics::TextureBuilder::Init();
        renderer = MakePixelRenderer(window, kViewSize, kViewSize);
    }
    return renderer;
}

// Sum of the colour channels of every pixel: how much was drawn.
inline long Brightness(const PixelImage& image) {
    long sum = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
    return sum;
}
