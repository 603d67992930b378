/*
 * Runs the window side of a frame: it takes SDL's events in, shares them between the interface and
 * the input manager, and sets up and presents the main render target. The renderer, input manager
 * and interface may each be absent, and the methods used every frame test for that. A resize met
 * while polling replaces the render target at once, so later drawing in the frame goes to the new
 * one.
 */
#include "main/GuiApplication.h"

#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "graphics/Renderer.h"
#include "ui/Instance.h"

#include <imgui.h>

GuiApplication::GuiApplication(std::string title) : m_title(std::move(title)) {}

GuiApplication::~GuiApplication() = default;

Input::Manager* GuiApplication::StartInput(IniConfig* config, SDL_Window* window) {
    m_input = std::make_unique<Input::Manager>(config, window);
    Cv::input = m_input.get();
    return m_input.get();
}

void GuiApplication::ShutdownInput() {
    // Cv::input is a bare alias of the manager that m_input owns, so it is cleared first and never
    // points at a destroyed manager.
    Cv::input = nullptr;
    m_input.reset();
}

void GuiApplication::SetupProfiler(IniConfig* config) {
    const bool slowFrames = config->Int("ProfileSlowFrames", 0) != 0;
    const bool zoneOutput = config->Int("ProfilerZoneOutput", 0) != 0;
    const bool traceOutput = config->Int("ProfilerTraceOutput", 0) != 0;
    profileSlowFrames = slowFrames;
    // Asking for traces alone also turns the profiler's output on.
    profilerOutput = zoneOutput || traceOutput;
    this->traceOutput = traceOutput;
}

void GuiApplication::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            running = false;
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_RESIZED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                OnWindowResized();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                OnFocusChange(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                OnFocusChange(false);
        }
        // The interface is shown every event, even those the game will get as well; UiWantsEvent
        // only decides whether the input manager sees it too.
        if (m_gui)
            m_gui->ProcessEvent(event);
        if (m_input && !UiWantsEvent(event))
            m_input->HandleSDLEvent(event);
    }
}

bool GuiApplication::UiWantsEvent(const SDL_Event& event) const {
    if (!m_gui)
        return false;
    // ImGui works out its capture flags when it starts a frame, so the answer for events polled
    // before that rests on the previous frame's windows.
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        // Mouse-look keeps the mouse even over a window.
        return io.WantCaptureMouse && !(m_input && m_input->mouseCaptured);
    case SDL_KEYUP:
        // A key let go always reaches the game too: one that went down there
        // before the interface took the keyboard would stay held, and its
        // next press be taken for a repeat.
        return false;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
        return io.WantCaptureKeyboard;
    // Everything else, such as joystick and window events, goes to both sides.
    default:
        return false;
    }
}

void GuiApplication::OnWindowResized() {
    if (!m_renderer)
        return;
    m_renderer->OnWindowResized();
    const int width = m_renderer->GetWindowWidth(), height = m_renderer->GetWindowHeight();
    // SDL can report one resize as both SIZE_CHANGED and RESIZED; the second call finds a target
    // of the right size and stops here.
    if (m_renderTarget && width == m_renderTarget->GetDesc().width &&
        height == m_renderTarget->GetDesc().height)
        return;
    // Commands still queued may draw into the old target, so they are flushed and the target
    // unbound before CreateMainRenderTarget destroys it.
    m_renderer->FlushCommandBuffers();
    m_renderer->SetRenderTarget(nullptr);
    CreateMainRenderTarget(width, height);
    m_renderer->SetRenderTarget(m_renderTarget.get());
    m_renderer->SetViewport({0, 0, width, height});
    m_renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
}

void GuiApplication::DispatchEvents() {
    if (m_input)
        m_input->DispatchEvents();
}

void GuiApplication::BeginFrame() {
    if (m_renderer) {
        m_renderer->SetRenderTarget(m_renderTarget.get());
        m_renderer->SetViewport({0, 0, m_renderer->GetWindowWidth(), m_renderer->GetWindowHeight()});
        m_renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
        m_renderer->BeginFrame();
    }
    if (m_input)
        m_input->NewFrame();
}

void GuiApplication::EndFrame() {
    if (m_renderer) {
        m_renderer->FlushCommandBuffers();
        m_renderer->EndFrame();
        m_renderer->SwapBuffers();
        return;
    }
    // Without a window no buffer swap paces the loop: wait for the next event
    // for at most a frame's time instead of spinning.
    SDL_WaitEventTimeout(nullptr, 16);
}
