// The window's main render target, video shutdown and the UI instance.

#include "main/GuiApplication.h"

#include "ui/Instance.h"

#include <algorithm>

namespace {
// The renderer's standard colour and depth formats for the main target.
constexpr Graphics::TextureFormat MainColorFormat = Graphics::TEXTURE_RGBA_8888;
constexpr int32_t MainDepthFormat = 7;
} // namespace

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
    m_gui->Init(m_renderer.get());
    return m_gui.Get();
}

void GuiApplication::ShutdownCvGui() {
    if (m_gui)
        m_gui->Uninit();
    m_gui.Reset();
}
