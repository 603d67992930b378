// The UI modules: one generated face built from the game data's parts
// (pick, composition and texture upload), and one model-spinner frame (the
// placeholder model drawn into its target, resolved and shown). Needs an X
// display (xvfb-run).
#include "core/FileSystem.h"
#include "core/JobSet.h"
#include "core/TaskGraph.h"
#include "game/ui/ModelSpinner.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "ui/face/Face.h"
#include "ui/face/FaceParts.h"

#include "../tests/support/PixelRenderer.h"
#include "../tests/support/TestGLWindow.h"
#include "BenchImGui.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <thread>

namespace {

// Opens the window and makes the renderer on the first call only. A failure is remembered as null
// too, so callers must test the result, and later calls do not try again.
Graphics::RendererOGL* Renderer() {
    static Graphics::RendererOGL* renderer = []() -> Graphics::RendererOGL* {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        // An empty string from OpenTestGLWindow counts as success.
        if (!OpenTestGLWindow(640, 480, window, context).empty())
            return nullptr;
        FileSystem::Init();
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        return MakePixelRenderer(window, 640, 480);
    }();
    return renderer;
}

// The face-part catalogue, scanned once by workers.
void ScanFaceParts() {
    static const bool scanned = [] {
        TaskGraph* graph = new TaskGraph(); // kept: its workers outlive the benchmarks
        graph->SetWorkerThreads(2);
        JobSet jobs(graph->GetJobQueue());
        FaceParts::Init(&jobs);
        // FinishJobs has to be called from this thread while the workers scan, and the short sleep
        // leaves them the processor. Returning only once the set is empty means the catalogue is
        // complete before a face is built.
        while (!jobs.IsEmpty()) {
            graph->GetJobQueue()->FinishJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }();
    (void)scanned;
}

} // namespace

static void BM_OneFaceBuilt(benchmark::State& state) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    ScanFaceParts();
    // A new seed for each pass, so the time averages over many different faces instead of
    // repeating one.
    uint32_t seed = 1;
    for (auto _ : state) {
        // The pointer goes out of scope at the end of each pass, so letting go of the face is
        // timed as well.
        RefCountedPtr<CvGui::Face> face(new CvGui::Face(Renderer(), FaceParts::FaceDescriptor(), seed++));
        benchmark::DoNotOptimize(face->GetTexture());
    }
}
BENCHMARK(BM_OneFaceBuilt)->Unit(benchmark::kMillisecond);

static void BM_ModelSpinnerFrame(benchmark::State& state) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    ModelCache cache(Renderer());
    // The global points at a local cache, so it has to be cleared before this function returns.
    Cv::modelCache = &cache;
    {
        // The inner scope ends the spinner first and then the ImGui context, both while the
        // renderer's model cache is still set.
        const BenchImGuiContext imgui(640, 480);
        RefCountedPtr<CvGui::ModelSpinner> spinner(new CvGui::ModelSpinner(Renderer()));
        spinner->SetSize(ImVec2(400, 300));
        spinner->SetModel("error", SceneGraph::ModelSkin(), 0);
        for (auto _ : state) {
            ImGui::NewFrame();
            ImGui::Begin("spinner");
            spinner->Draw();
            ImGui::End();
            // Closes the ImGui frame so that the next NewFrame is valid; the loop does not pass
            // the resulting draw data to the renderer.
            ImGui::Render();
            Renderer()->FlushCommandBuffers();
        }
        // Waits for the outstanding GL work before the spinner is released; being after the loop,
        // the wait is not timed.
        glFinish();
    }
    Cv::modelCache = nullptr;
}
BENCHMARK(BM_ModelSpinnerFrame)->Unit(benchmark::kMicrosecond);
