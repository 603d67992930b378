#pragma once

#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"

#include "core/FileSystem.h"
#include "graphics/TextureBuilder.h"

// One 64 x 64 test window with the renderer and the data folder, shared by
// the terrain tests that draw (kept for the whole program); made current for
// the caller, since other test files keep windows of their own.
struct TerrainGLWindow {
    static constexpr int kSize = 64;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Graphics::RendererOGL* renderer = nullptr;

    // Null renderer when no window could be opened.
    static TerrainGLWindow& Get() {
        static TerrainGLWindow w;
        if (!w.renderer && OpenTestGLWindow(kSize, kSize, w.window, w.context).empty()) {
            FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
            Graphics::TextureBuilder::Init();
            w.renderer = MakePixelRenderer(w.window, kSize, kSize);
        }
        if (w.renderer)
            SDL_GL_MakeCurrent(w.window, w.context);
        return w;
    }
};
