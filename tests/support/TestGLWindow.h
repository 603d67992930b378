#pragma once

#include <GL/glew.h>
#include <SDL.h>

#include <cstdlib>
#include <string>

// Opens a hidden SDL window with an OpenGL 3.2 core context (Mesa under Xvfb
// in the test run) and loads the GL entry points. Answers the empty text, or
// what failed. Callers keep the window for the whole program: Mesa's
// allocations then stay reachable.
//
// Mesa's software renderer draws on the calling thread and keeps no shader
// cache on disk: its worker threads (one per core, and the cache's writer)
// would otherwise live until exit, where LeakSanitizer must stop them all,
// and its tracer has crashed doing so. The cache would also be written into
// the user's home. Values already set in the environment are kept.
inline std::string OpenTestGLWindow(int width, int height, SDL_Window*& window, SDL_GLContext& context) {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return SDL_GetError();
    context = SDL_GL_CreateContext(window);
    if (!context)
        return SDL_GetError();
    glewExperimental = GL_TRUE;
    // Without GLX (EGL displays) GLEW reports 4 although every entry point loads.
    const GLenum result = glewInit();
    if (result != GLEW_OK && result != 4)
        return reinterpret_cast<const char*>(glewGetErrorString(result));
    while (glGetError() != GL_NO_ERROR) {
    }
    return {};
}
