// The UI bridge: the CPU cost of turning one frame of 1000 widgets of ImGui
// draw data into the renderer's queued draws and buffer uploads, beside the
// cost of ImGui's own frame. Needs an X display (xvfb-run).
#include "core/FileSystem.h"
#include "ui/ImGuiRenderer.h"

#include "../tests/support/QuietRenderer.h"
#include "../tests/support/TestGLWindow.h"
#include "BenchImGui.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

namespace {

// The OpenGL renderer with its queued operations counted, not executed, so
// that the figure is the bridge's own work plus the buffer uploads.
class QueueCountingRenderer : public QuietRenderer {
public:
    using QuietRenderer::QuietRenderer;
    bool DrawBufferDynamic(Graphics::VertexBuffer*, uint32_t, Graphics::IndexBuffer*, uint32_t, uint32_t,
                           Graphics::Material*) override {
        draws++;
        return true;
    }
    uint64_t draws = 0;
};

QueueCountingRenderer* Renderer() {
    static QueueCountingRenderer* renderer = []() -> QueueCountingRenderer* {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        if (!OpenTestGLWindow(1280, 720, window, context).empty())
            return nullptr;
        static FileSystem::FileSourceFS data(CORVANE_SOURCE_DIR "/data");
        FileSystem::gameDataFiles.AppendSource(&data);
        Graphics::Renderer::Settings settings;
        settings.width = 1280;
        settings.height = 720;
        return new QueueCountingRenderer(window, settings, context);
    }();
    return renderer;
}

// A frame of 1000 widgets: labels, buttons and checkboxes in four windows.
void BuildFrame() {
    static bool checks[250] = {};
    ImGui::NewFrame();
    for (int w = 0; w < 4; w++) {
        ImGui::SetNextWindowPos(ImVec2(float(w) * 320.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(320.0f, 720.0f));
        ImGui::Begin(w == 0 ? "a" : w == 1 ? "b" : w == 2 ? "c" : "d");
        for (int i = 0; i < 250; i++) {
            ImGui::PushID(i);
            switch (i % 3) {
            case 0:
                ImGui::Text("Label %d of window %d", i, w);
                break;
            case 1:
                ImGui::Button("Button");
                break;
            default:
                ImGui::Checkbox("Check", &checks[i]);
                break;
            }
            ImGui::PopID();
        }
        ImGui::End();
    }
    ImGui::Render();
}

struct UiContext {
    UiContext() {
        bridge = std::make_unique<CvGui::ImGuiRenderer>(Renderer());
        bridge->Init();
        // Windows appear from their second frame.
        BuildFrame();
        BuildFrame();
    }
    ~UiContext() {
        bridge->Shutdown();
        bridge.reset();
    }
    BenchImGuiContext imgui{1280, 720};
    std::unique_ptr<CvGui::ImGuiRenderer> bridge;
};

} // namespace

static void BM_ImGuiFrame1000Widgets(benchmark::State& state) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    UiContext ui;
    for (auto _ : state)
        BuildFrame();
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_ImGuiFrame1000Widgets)->Unit(benchmark::kMicrosecond);

static void BM_BridgeRender1000Widgets(benchmark::State& state) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    UiContext ui;
    ImDrawData* data = ImGui::GetDrawData();
    Renderer()->draws = 0;
    for (auto _ : state)
        ui.bridge->RenderDrawData(data);
    state.counters["draws/frame"] = double(Renderer()->draws) / double(state.iterations());
    state.counters["vertices"] = double(data->TotalVtxCount);
}
BENCHMARK(BM_BridgeRender1000Widgets)->Unit(benchmark::kMicrosecond);
