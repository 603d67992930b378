#pragma once

// The hidden window and complete renderer the drawing benchmarks and the
// model file fuzz target share. Needs an X display (xvfb-run). Main thread,
// once per program: the window, its context and the renderer are kept until
// the program ends.

#include <GL/glew.h>
#include <SDL.h>

#include "graphics/TextureBuilder.h"
#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/RendererOGL.h"

// A hidden 64 x 64 window with an OpenGL 3.2 core context and the GL entry
// points loaded; null when any step fails.
inline SDL_Window* OpenBenchWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window))
        return nullptr;
    glewExperimental = GL_TRUE;
    // Without GLX (EGL displays) GLEW reports 4 although every entry point loads.
    const GLenum result = glewInit();
    if (result != GLEW_OK && result != 4)
        return nullptr;
    return window;
}

// The renderer on that window, 64 x 64, with the texture builder ready. The
// game data (shaders) must be among the files already.
inline Graphics::Renderer* MakeBenchRenderer(SDL_Window* window) {
    Graphics::TextureBuilder::Init();
    Graphics::Renderer::Settings settings;
    settings.width = 64;
    settings.height = 64;
    auto* renderer = new Graphics::RendererOGL(window, settings, nullptr);
    Graphics::OGL::InitGLFunctions(false, true);
    Graphics::OGL::SetFixedGLState();
    return renderer;
}
