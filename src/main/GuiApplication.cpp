#include "main/GuiApplication.h"

#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "graphics/Renderer.h"

GuiApplication::GuiApplication(std::string title) : m_title(std::move(title)) {}

GuiApplication::~GuiApplication() = default;

Input::Manager* GuiApplication::StartInput(IniConfig* config, SDL_Window* window) {
    m_input = std::make_unique<Input::Manager>(config, window);
    Cv::input = m_input.get();
    return m_input.get();
}

void GuiApplication::ShutdownInput() {
    Cv::input = nullptr;
    m_input.reset();
}

void GuiApplication::SetupProfiler(IniConfig* config) {
    const bool slowFrames = config->Int("ProfileSlowFrames", 0) != 0;
    const bool zoneOutput = config->Int("ProfilerZoneOutput", 0) != 0;
    const bool traceOutput = config->Int("ProfilerTraceOutput", 0) != 0;
    profileSlowFrames = slowFrames;
    profilerOutput = zoneOutput || traceOutput;
    this->traceOutput = traceOutput;
}

void GuiApplication::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            running = false;
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                OnFocusChange(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                OnFocusChange(false);
        }
        if (m_input)
            m_input->HandleSDLEvent(event);
    }
}

void GuiApplication::DispatchEvents() {
    if (m_input)
        m_input->DispatchEvents();
}

void GuiApplication::BeginFrame() {
    if (m_input)
        m_input->NewFrame();
}

void GuiApplication::EndFrame() {
    // Without a window no buffer swap paces the loop: wait for the next event
    // for at most a frame's time instead of spinning.
    SDL_WaitEventTimeout(nullptr, 16);
}
