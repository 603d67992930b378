// The space background and the world view. Filling the starfield's 500 000
// stars from Sol's neighbourhood with the sampling on the caller alone (0) or
// on a task graph of that many workers (counter "tasks": the sampling tasks).
// One world-view frame (interpolation, update, drawing) at Mars orbit from
// the cockpit, looking at Mars, with the whole background (background:7) or
// none (0), the terrain first settled on workers: CPU time of the main
// thread for the frame's queued draws (flush:0), or with their flush into GL
// timed too (flush:1; with Mesa's software renderer that includes shading
// every vertex on this thread). The GL work is finished outside the timing.
// Needs an X display (xvfb-run).

#include <benchmark/benchmark.h>

#include "../tests/support/TestViewsFrontEnd.h"
#include "GameWorldSetup.h"

#include "core/StepContext.h"
#include "core/TaskGraph.h"
#include "galaxy/StarSystem.h"
#include "game/views/Background.h"
#include "game/views/Camera.h"
#include "game/views/GameViews.h"
#include "game/views/View.h"
#include "game/views/WorldView.h"
#include "graphics/Graphics.h"
#include "scenegraph/Model.h"
#include "terrain/BaseSphere.h"
#include "terrain/Planet.h"

#include <chrono>
#include <thread>

#include <memory>

namespace {

Graphics::Renderer* BenchRenderer() {
    SetUpGameWorld();
    static Graphics::Renderer* renderer = Cv::modelCache->FindModel("courier")->GetRenderer();
    Cv::renderer = renderer;
    return renderer;
}

void BM_StarfieldFill(benchmark::State& state) {
    Graphics::Renderer* renderer = BenchRenderer();
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::GetGalaxy();
    std::unique_ptr<TaskGraph> graph;
    if (state.range(0) > 0) {
        graph = std::make_unique<TaskGraph>();
        graph->SetWorkerThreads(unsigned(state.range(0)));
    }
    Background::Starfield::SetTaskGraph(graph.get());
    Cv::amountOfBackgroundStars = 1.0f;
    Background::Starfield starfield(renderer);
    starfield.Init();
    const SystemPath sol(0, 0, 0, 0);
    for (auto _ : state) {
        Random rand(7);
        starfield.Fill(rand, &sol, galaxy);
    }
    Background::Starfield::SetTaskGraph(nullptr);
    state.counters["tasks"] = starfield.GetSamplingTasks();
    state.counters["picked"] = starfield.GetPickedCount();
}
BENCHMARK(BM_StarfieldFill)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a fill that never runs on workers: the same 500 000 stars all
// random (as in hyperspace), with the streaks and the upload.
void BM_StarfieldFillWithoutSampling(benchmark::State& state) {
    Background::Starfield starfield(BenchRenderer());
    starfield.Init();
    Cv::amountOfBackgroundStars = 1.0f;
    for (auto _ : state) {
        Random rand(7);
        starfield.Fill(rand, nullptr, RefCountedPtr<Galaxy>());
    }
}
BENCHMARK(BM_StarfieldFillWithoutSampling)->Unit(benchmark::kMillisecond)->UseRealTime();

SystemPath Mars() {
    RefCountedPtr<StarSystem> sol =
        GalaxyGenerator::GetGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
    for (const auto& body : sol->GetBodies())
        if (body->name == "Mars")
            return body->GetPath();
    return SystemPath(0, 0, 0, 0, 0);
}

void BM_WorldViewFrame(benchmark::State& state) {
    Graphics::Renderer* renderer = BenchRenderer();
    // Terrain patches are made on workers, as in the game.
    static TaskGraph* const workers = [renderer] {
        auto* graph = new TaskGraph();
        graph->SetWorkerThreads(3);
        BaseSphere::Init(renderer, graph->GetJobQueue());
        Planet::Init();
        static TestViewsFrontEnd views;
        return graph;
    }();
    Cv::amountOfBackgroundStars = 1.0f;
    delete Cv::game;
    Game* game = new Game(Mars(), 0.0, "courier");
    WorldView* view = game->GetViews()->worldView.get();
    Cv::SetView(view);
    Space* space = game->GetSpace();
    Background::Container* background = Background::ForSpace(space);
    const bool flushTimed = state.range(1) != 0;
    if (!background) {
        state.SkipWithError("no background");
        return;
    }
    background->SetDrawFlags(int(state.range(0)));
    // Looking down at Mars from the cockpit: the camera looks along -z.
    Player* player = game->GetPlayer();
    if (const Body* mars = Frame::GetFrame(player->GetFrame())->GetBody()) {
        const vector3d z = player->GetPositionRelTo(mars).Normalized();
        const vector3d x =
            (std::abs(z.y) > 0.9 ? vector3d(1, 0, 0) : vector3d(0, 1, 0)).Cross(z).Normalized();
        const vector3d y = z.Cross(x);
        player->SetOrient(matrix3x3d{{x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z}});
    }
    auto frame = [&] {
        for (Body* body : space->GetBodies())
            body->UpdateInterpTransform(1.0);
        Frame::GetFrame(space->GetRootFrame())->UpdateInterpTransform(1.0);
        renderer->SetTransform(matrix4x4f::Identity);
        view->Update();
        view->Draw3D();
        if (flushTimed)
            renderer->FlushCommandBuffers();
    };
    // Until Mars's terrain has settled to its detail from here.
    for (int i = 0; i < 200; ++i) {
        BaseSphere::UpdateAllBaseSphereDerivatives(StepContext::AtRate(1).length);
        workers->GetJobQueue()->FinishJobs();
        frame();
        renderer->FlushCommandBuffers();
        glFinish();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One frame alone in the renderer's counts.
    renderer->SwapBuffers();
    frame();
    renderer->SwapBuffers();
    const auto& counts = renderer->GetStats().FrameStatsPrevious().m_stats;
    state.counters["draws"] = counts[Graphics::Stats::STAT_DRAWCALL];
    state.counters["points"] = counts[Graphics::Stats::STAT_NUM_POINTS];
    state.counters["tris"] = counts[Graphics::Stats::STAT_NUM_TRIS];
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        renderer->FlushCommandBuffers();
        glFinish();
        state.ResumeTiming();
    }
    Cv::SetView(nullptr);
    delete game;
}
BENCHMARK(BM_WorldViewFrame)
    ->ArgsProduct({{0, 7}, {0, 1}})
    ->ArgNames({"background", "flush"})
    ->Unit(benchmark::kMillisecond);

} // namespace
