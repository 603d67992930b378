// Video and UI start-up and shutdown of the application with a window.

#include "main/GuiApplication.h"

#include "app/VersionReport.h"
#include "core/IniConfig.h"
#include "core/Log.h"
#include "core/OS.h"
#include "graphics/Graphics.h"

#include "ui/Instance.h"

#include <SDL.h>

#include <algorithm>
#include <string_view>

namespace {
// The renderer's standard colour and depth formats for the main target.
constexpr Graphics::TextureFormat MainColorFormat = Graphics::TEXTURE_RGBA_8888;
constexpr int32_t MainDepthFormat = 7;

// Without a display SDL falls back to its offscreen driver, and the game
// runs in a window nobody sees: the player is told, unless that driver was
// asked for.
void WarnOfUnseenWindow() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver || std::string_view(driver) != "offscreen" ||
        (asked && std::string_view(asked) == "offscreen"))
        return;
    Log::Warning("No display was found: the game runs in a window nobody can see (SDL's offscreen driver). "
                 "Set DISPLAY to the display to show it on.\n");
}

// A window larger than the display can't be shown whole, and past the
// window system's limits not made at all: it is made at most as large as
// the display.
void FitToDisplay(Graphics::Renderer::Settings& settings) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w < 1 || desktop.h < 1 ||
        (settings.width <= desktop.w && settings.height <= desktop.h))
        return;
    const int width = std::min(settings.width, desktop.w);
    const int height = std::min(settings.height, desktop.h);
    Log::Warning("settings ScrWidth and ScrHeight: a window of {}x{} is larger than the display ({}x{}); "
                 "making it {}x{}",
                 settings.width, settings.height, desktop.w, desktop.h, width, height);
    settings.width = width;
    settings.height = height;
}
} // namespace

Graphics::Renderer* GuiApplication::StartVideo(IniConfig* config, bool hidden, bool resizable) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
        Log::FatalPrintf("SDL initialization failed: %s\n", SDL_GetError());
    WarnOfUnseenWindow();
    LogLibraryVersions();

    Graphics::Renderer::Settings settings;
    // The one back end; the setting is read but chooses nothing.
    config->String("RendererName", Graphics::GetRendererName(Graphics::RENDERER_OPENGL_3));
    settings.rendererType = Graphics::RENDERER_OPENGL_3;
    settings.width = config->Int("ScrWidth", 0);
    settings.height = config->Int("ScrHeight", 0);
    settings.fullscreen = config->Int("StartFullscreen", 0) != 0;
    settings.hidden = hidden;
    settings.canBeResized = resizable;
    settings.requestedSamples = config->Int("AntiAliasingMode", 0);
    settings.vsync = config->Int("VSync", 0) != 0;
    settings.useTextureCompression = config->Int("UseTextureCompression", 0) != 0;
    settings.useAnisotropicFiltering = config->Int("UseAnisotropicFiltering", 0) != 0;
    settings.enableDebugMessages = config->Int("EnableGLDebug", 0) != 0;
    settings.gl3ForwardCompatible = config->Int("GL3ForwardCompatible", 0) != 0;
    settings.iconFile = OS::GetIconFilename();
    settings.title = GetTitle();
    FitToDisplay(settings);

    m_settings = settings;
    m_renderTarget.reset();
    m_renderer.reset(Graphics::Init(settings));
    // Sized from the window the renderer really made, which differs from the
    // settings when they are missing or the display chose another mode.
    CreateMainRenderTarget(m_renderer->GetWindowWidth(), m_renderer->GetWindowHeight());
    return m_renderer.get();
}

void GuiApplication::CreateMainRenderTarget(int width, int height) {
    Graphics::RenderTargetDesc desc;
    desc.width = uint16_t(std::clamp(width, 0, 65535));
    desc.height = uint16_t(std::clamp(height, 0, 65535));
    desc.colorFormat = MainColorFormat;
    desc.depthFormat = MainDepthFormat;
    desc.allowDepthTexture = true;
    desc.numSamples = uint16_t(std::max(m_settings.requestedSamples, 0));
    m_renderTarget.reset(m_renderer->CreateRenderTarget(desc));
}

void GuiApplication::ShutdownVideo() {
    m_renderTarget.reset();
    m_renderer.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

CvGui::Instance* GuiApplication::StartCvGui() {
    m_gui.Reset(new CvGui::Instance(GetTaskGraph()));
    m_gui->Init(m_renderer.get(), "imgui.ini");
    return m_gui.Get();
}

void GuiApplication::ShutdownCvGui() {
    if (m_gui)
        m_gui->Uninit();
    m_gui.Reset();
}
