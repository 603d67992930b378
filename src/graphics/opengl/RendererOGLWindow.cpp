// Creating the OpenGL renderer with its window and context, and what it
// reports about the implementation it got.
#include "core/Log.h"
#include "graphics/TextureBuilder.h"
#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/RendererInfo.h"
#include "graphics/opengl/RendererOGL.h"

#include <GL/glew.h>
#include <SDL.h>

namespace Graphics {

void RendererOGL::RegisterRenderer() {
    Graphics::RegisterRenderer(RENDERER_OPENGL_3, CreateWindowAndRenderer);
}

Renderer* RendererOGL::CreateWindowAndRenderer(const Renderer::Settings& settings) {
    OGL::SetContextAttributes(settings.gl3ForwardCompatible, settings.enableDebugMessages);
    const uint32_t flags = OGL::WindowFlags(settings.hidden, settings.fullscreen, settings.canBeResized);
    // The size asked is at most the display's (the caller sees to it): a
    // window that can't be made at it ends the program.
    SDL_Window* window = SDL_CreateWindow("Corvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          settings.width, settings.height, flags);
    if (!window)
        Log::FatalPrintf("Failed to set video mode: %s", SDL_GetError());
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window);
        Log::FatalPrintf("Failed to set video mode: %s", error.c_str());
    }

    if (!settings.iconFile.empty()) {
        if (SDLSurfacePtr icon = LoadSurfaceFromFile(settings.iconFile))
            SDL_SetWindowIcon(window, icon.Get());
    }
    SDL_SetWindowTitle(window, settings.title.c_str());
    SDL_ShowCursor(SDL_DISABLE);
    OGL::SetSwapInterval(settings.vsync);

    // OpenGL is brought up before the renderer makes its first objects.
    OGL::InitGLFunctions(settings.enableDebugMessages, settings.gl3ForwardCompatible);
    TextureBuilder::Init();
    OGL::SetFixedGLState();
    CheckGLErrors("Graphics::RendererOGL::RendererOGL", 270);

    Renderer::Settings actual = settings;
    SDL_GL_GetDrawableSize(window, &actual.width, &actual.height);
    return new RendererOGL(window, actual, context);
}

void RendererOGL::WriteRendererInfo(std::ostream& out) const {
    OGL::WriteRendererInfo(out);
}

bool RendererOGL::Screendump(ScreendumpState& state) {
    ReadWindowPixels(state, GL_FRONT);
    return true;
}

void RendererOGL::ReadWindowPixels(ScreendumpState& state, unsigned buffer) {
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    state.width = width;
    state.height = height;
    state.bpp = 3;
    state.stride = width * 3;
    state.pixels = std::make_unique<uint8_t[]>(size_t(width) * height * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(buffer);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, state.pixels.get());
    glFinish();
    glReadBuffer(GL_BACK);
}

} // namespace Graphics
