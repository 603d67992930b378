/*
 * Keeps the table of back-end factories and implements what renderers share: the texture cache,
 * the end of the window and the ticket that saves and restores drawing state. A back end registers
 * its factory first; a later lookup by type then finds it, or gets null.
 */
#include "graphics/Renderer.h"

#include <SDL.h>

namespace Graphics {

namespace {
RendererCreateFunc rendererFactories[MAX_RENDERER_TYPE] = {};
const char* const rendererNames[MAX_RENDERER_TYPE] = {"Dummy", "Opengl 3.x"};
} // namespace

RendererType RegisterRenderer(RendererType type, RendererCreateFunc create) {
    rendererFactories[type] = create;
    return type;
}

RendererCreateFunc GetRendererFactory(RendererType type) {
    return type >= 0 && type < MAX_RENDERER_TYPE ? rendererFactories[type] : nullptr;
}

const char* GetRendererName(RendererType type) {
    return type >= 0 && type < MAX_RENDERER_TYPE ? rendererNames[type] : "";
}

Renderer::Renderer(SDL_Window* window, int width, int height)
    : m_width(width), m_height(height), m_stats(std::make_unique<Stats>()), m_window(window) {}

Renderer::~Renderer() {
    // The cache drops its texture references before the window is destroyed.
    m_textureCache.clear();
    if (m_window)
        SDL_DestroyWindow(m_window);
}

Texture* Renderer::GetCachedTexture(const std::string& type, const std::string& name) const {
    // find, unlike operator[], adds no empty entry for an unknown key.
    auto it = m_textureCache.find({type, name});
    return it != m_textureCache.end() ? it->second.Get() : nullptr;
}

void Renderer::AddCachedTexture(const std::string& type, const std::string& name, Texture* texture) {
    m_textureCache[{type, name}].Reset(texture);
}

Renderer::StateTicket::StateTicket(Renderer* renderer) : m_renderer(renderer) {
    m_renderer->PushState();
    m_viewport = m_renderer->GetViewport();
    m_projection = m_renderer->GetProjection();
    m_transform = m_renderer->GetTransform();
    m_renderTarget = m_renderer->GetRenderTarget();
}

Renderer::StateTicket::~StateTicket() {
    // The setters follow the pop, so the saved values win over whatever popping leaves; the target
    // comes back before its viewport.
    m_renderer->PopState();
    m_renderer->SetRenderTarget(m_renderTarget);
    m_renderer->SetViewport(m_viewport);
    m_renderer->SetTransform(m_transform);
    m_renderer->SetProjection(m_projection);
}

} // namespace Graphics
