// The processor's share of drawing a planet from low orbit: one frame's
// sphere update and draw (patch walk, culling, materials) of an Earth-like
// world 300 km up, after its patch tree has settled, at planet detail 1 and
// 4. Draws are queued to a renderer that answers them as no-ops.
#include "../tests/support/QuietRenderer.h"
#include "../tests/support/TestGLWindow.h"
#include "../tests/terrain/TerrainTestBody.h"
#include "app/CvGlobals.h"
#include "core/FileSystem.h"
#include "core/StepContext.h"
#include "core/TaskGraph.h"
#include "graphics/Graphics.h"
#include "graphics/TextureBuilder.h"
#include "graphics/opengl/GLStartup.h"
#include "terrain/GeoSphere.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// Meshes are made for real (the sky sphere needs its vertex format); draws
// stay no-ops.
class FrameRenderer : public QuietRenderer {
public:
    using QuietRenderer::QuietRenderer;
    Graphics::MeshObject* CreateMeshObjectFromArray(const Graphics::VertexArray* vertices,
                                                    Graphics::IndexBuffer* indices,
                                                    Graphics::BufferUsage usage) override {
        return RendererOGL::CreateMeshObjectFromArray(vertices, indices, usage);
    }
};

FrameRenderer* Renderer() {
    static FrameRenderer* renderer = []() -> FrameRenderer* {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        if (!OpenTestGLWindow(640, 480, window, context).empty())
            return nullptr;
        static FileSystem::FileSourceFS data(CORVANE_SOURCE_DIR "/data");
        FileSystem::gameDataFiles.AppendSource(&data);
        Graphics::TextureBuilder::Init();
        Graphics::Renderer::Settings settings;
        settings.width = 640;
        settings.height = 480;
        auto* quiet = new FrameRenderer(window, settings, context);
        Graphics::OGL::InitGLFunctions(false, true);
        Graphics::OGL::SetFixedGLState();
        return quiet;
    }();
    return renderer;
}

} // namespace

static void BM_LowOrbitPlanetFrame(benchmark::State& state) {
    FrameRenderer* renderer = Renderer();
    if (!renderer) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Cv::renderer = renderer;
    Cv::detail.planets = int(state.range(0));
    TaskGraph graph;
    graph.SetWorkerThreads(TaskGraph::WorkerCountFor(0, int(std::thread::hardware_concurrency())));
    BaseSphere::Init(renderer, graph.GetJobQueue());
    {
        auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 42);
        body->atmosDensity = fixed(int64_t(1) << 32);
        body->averageTemp = 288;
        GeoSphere sphere(body.get());
        const double radius = body->GetRadius();
        const vector3d campos(0, 0, 1.0 + 300000.0 / radius);
        matrix4x4d modelView = matrix4x4d::Identity;
        modelView[0] = modelView[5] = modelView[10] = radius;
        Graphics::Renderer::MatrixTicket ticket(renderer);
        renderer->SetProjection(
            Graphics::PerspectiveMatrix(float(M_PI / 3), 4.0f / 3.0f, 10.0f, 1e8f, false));
        auto frame = [&] {
            graph.GetJobQueue()->FinishJobs();
            sphere.Update(StepContext::AtRate(1).length);
            sphere.Render(renderer, modelView, campos, float(radius), {});
        };
        // Let the patch tree refine round the camera and settle.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < settle) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (auto _ : state)
            frame();
    }
    BaseSphere::Uninit();
    Cv::renderer = nullptr;
}
BENCHMARK(BM_LowOrbitPlanetFrame)->Arg(1)->Arg(4)->ArgName("detail")->Unit(benchmark::kMicrosecond);
