#pragma once

// The application with a window: it owns the input manager, polls and routes
// SDL's events and brackets every frame.

#include "app/Application.h"
#include "graphics/Renderer.h"

#include <SDL.h>

#include <memory>
#include <string>

class IniConfig;
namespace CvGui {
class Instance;
}
namespace Input {
class Manager;
}

class GuiApplication : public Application {
public:
    explicit GuiApplication(std::string title);
    ~GuiApplication() override;

    // Opens the window and the renderer from the settings, with the main
    // render target of the window's real size.
    Graphics::Renderer* StartVideo(IniConfig* config, bool hidden, bool resizable);
    void ShutdownVideo();
    CvGui::Instance* StartCvGui();
    void ShutdownCvGui();
    CvGui::Instance* GetGui() { return m_gui.Get(); }

    Input::Manager* StartInput(IniConfig* config, SDL_Window* window);
    void ShutdownInput();
    Input::Manager* GetInput() { return m_input.get(); }
    // Null until video is started.
    Graphics::Renderer* GetRenderer() { return m_renderer.get(); }

    // Reads the profiling switches of the settings into the application.
    void SetupProfiler(IniConfig* config);

    // Polls every pending SDL event and routes it.
    void PollEvents();
    // The input manager's dispatch of this frame's binding changes.
    void DispatchEvents();
    void HandleEvents() {
        PollEvents();
        DispatchEvents();
    }

    virtual void RequestQuit() { running = false; }

    const std::string& GetTitle() const { return m_title; }

protected:
    void BeginFrame() override;
    void EndFrame() override;
    virtual void OnFocusChange(bool gained) {}

private:
    void CreateMainRenderTarget(int width, int height);
    void OnWindowResized();
    // Whether the UI takes the event, so that the input manager must not.
    bool UiWantsEvent(const SDL_Event& event) const;

    std::string m_title;
    Graphics::Renderer::Settings m_settings;
    // Members go in reverse order: the UI, the target, then the renderer.
    std::unique_ptr<Input::Manager> m_input;
    std::unique_ptr<Graphics::Renderer> m_renderer;
    std::unique_ptr<Graphics::RenderTarget> m_renderTarget;
    RefCountedPtr<CvGui::Instance> m_gui;
};
