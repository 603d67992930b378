// Models: one model drawn 1000 times instanced beside 1000 single draws, CPU
// time of a frame (argument 0: the draws queued, then dropped; 1: the
// command list run too, a small mesh far away so that the software
// rasteriser adds little), copying a template of 500 nodes for an instance,
// and interpolating an animation of 100 channels. Needs an X display
// (xvfb-run).
#include "BenchRenderer.h"
#include "core/FileSystem.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/StaticGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace SceneGraph;

namespace {
constexpr int INSTANCES = 1000;

// A hidden window, its context and the complete renderer, made once and kept.
Graphics::Renderer* RequireRenderer() {
    // The static is initialised on the first call only, so a null result is kept as well: after
    // one failure every later call returns null at once and the benchmarks that ask for a renderer
    // skip themselves.
    static Graphics::Renderer* renderer = []() -> Graphics::Renderer* {
        SDL_Window* window = OpenBenchWindow();
        if (!window)
            return nullptr;
        // Static because its address is handed to gameDataFiles, which outlives this lambda. It is
        // appended before the renderer is made, so the data folder can already be searched then.
        static FileSystem::FileSourceFS data(CORVANE_SOURCE_DIR "/data");
        FileSystem::gameDataFiles.AppendSource(&data);
        return MakeBenchRenderer(window);
    }();
    return renderer;
}

matrix4x4f At(float x, float y, float z) {
    matrix4x4f m = matrix4x4f::Identity;
    m.SetTranslate(vector3f(x, y, z));
    return m;
}

// A small hull: a strip of triangles in an unlit material.
StaticGeometry* Hull(Graphics::Renderer* renderer, uint32_t triangles = 2) {
    // Columns of two vertices, 0.1 apart in y, make triangles / 2 quads: the default 2 gives 4
    // vertices and 6 indices, 200 gives 202 and 600. An odd count rounds down to whole quads. The
    // attribute set here must match those given to the material and to AddMesh.
    Graphics::VertexArray va(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0);
    for (uint32_t i = 0; i <= triangles / 2; i++)
        for (float y : {0.0f, 0.1f})
            va.Add(vector3f(0.01f * float(i), y, 0), vector3f(0, 0, 1), vector2f(0, 0));
    RefCountedPtr<Graphics::VertexBuffer> vb(
        renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, va.GetNumVerts(), 32));
    va.FillVertexBuffer(vb.Get());
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < triangles / 2; i++)
        for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
            indices.push_back(2 * i + k);
    RefCountedPtr<Graphics::IndexBuffer> ib(
        renderer->CreateIndexBuffer(uint32_t(indices.size()), Graphics::BUFFER_USAGE_STATIC, true));
    // Four bytes for each index, as the vector holds uint32_t; the copy has to happen between Map
    // and Unmap.
    std::memcpy(ib->Map(Graphics::BUFFER_MAP_WRITE), indices.data(), indices.size() * 4);
    ib->Unmap();
    Graphics::MaterialDescriptor descriptor;
    RefCountedPtr<Graphics::Material> material(renderer->CreateMaterial(
        "multi", descriptor, Graphics::RenderStateDesc(),
        Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0)));
    auto* node = new StaticGeometry(renderer);
    node->AddMesh(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0, vb, ib, material);
    return node;
}

std::vector<matrix4x4f> Placements() {
    std::vector<matrix4x4f> placements;
    // A grid of 40 columns and 25 rows: i = 0 lands at (-20, -12) and i = 999 at (19, 12), all at
    // z = -200. A larger INSTANCES adds rows upwards.
    for (int i = 0; i < INSTANCES; i++)
        placements.push_back(At(float(i % 40) - 20.0f, float(i / 40) - 12.0f, -200.0f));
    return placements;
}

// Ends a frame: runs the queued commands, or drops them.
void EndFrame(Graphics::Renderer* renderer, bool execute) {
    // Without the Reset the queued draws would pile up from one iteration to the next. The cast is
    // unchecked, so the renderer must be a RendererOGL.
    if (execute)
        renderer->FlushCommandBuffers();
    else
        static_cast<Graphics::RendererOGL*>(renderer)->GetCommandList()->Reset();
    renderer->SetViewport({0, 0, 64, 64});
}
} // namespace

static void BM_ModelDrawnSingly(benchmark::State& state) {
    Graphics::Renderer* renderer = RequireRenderer();
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    Model model(renderer, "hull");
    model.GetRoot()->AddChild(Hull(renderer));
    const std::vector<matrix4x4f> placements = Placements();
    for (auto _ : state) {
        // One Render call for each placement, so the graph is walked 1000 times a frame.
        for (const matrix4x4f& placement : placements)
            model.Render(placement);
        EndFrame(renderer, state.range(0) != 0);
    }
    // Counts models rather than frames, so the rate compares directly with the instanced run.
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_ModelDrawnSingly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_ModelDrawnInstanced(benchmark::State& state) {
    Graphics::Renderer* renderer = RequireRenderer();
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    Model model(renderer, "hull");
    model.GetRoot()->AddChild(Hull(renderer));
    const std::vector<matrix4x4f> placements = Placements();
    for (auto _ : state) {
        // The whole placement list goes into a single Render call under an identity transform,
        // which puts the models where the single draws put them.
        model.Render(matrix4x4f::Identity, placements);
        EndFrame(renderer, state.range(0) != 0);
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_ModelDrawnInstanced)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A template of 500 nodes: 100 placed parts, each a transform over a group
// of three leaves sharing one mesh.
static void BM_MakeInstanceOf500Nodes(benchmark::State& state) {
    Graphics::Renderer* renderer = RequireRenderer();
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    Model templ(renderer, "station");
    // This original never joins the graph, only its clones do, so the pointer here is what keeps
    // and releases it.
    RefCountedPtr<StaticGeometry> hull(Hull(renderer, 200));
    int nodes = 1;
    for (int part = 0; part < 100; part++) {
        auto* placement = new MatrixTransform(renderer, At(float(part), 0, 0));
        placement->SetName("part_" + std::to_string(part));
        auto* group = new Group(renderer);
        for (int leaf = 0; leaf < 3; leaf++)
            group->AddChild(hull->Clone(nullptr));
        placement->AddChild(group);
        templ.GetRoot()->AddChild(placement);
        // The transform, its group and three leaves; with the root counted at the start, the total
        // is 1 + 100 * 5 = 501.
        nodes += 5;
    }
    for (auto _ : state) {
        // The copy is destroyed at the end of each iteration, so the time covers freeing the nodes
        // too.
        std::unique_ptr<Model> instance(templ.MakeInstance());
        benchmark::DoNotOptimize(instance.get());
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_MakeInstanceOf500Nodes)->Unit(benchmark::kMicrosecond);

// One animation of 100 channels, each with 10 position and 10 rotation keys.
static void BM_UpdateAnimationsOf100Channels(benchmark::State& state) {
    // Nothing is drawn here, so a null renderer will do and this benchmark runs without a window.
    Model model(nullptr, "arms");
    auto animation = std::make_unique<Animation>("wave", 9.0);
    for (int c = 0; c < 100; c++) {
        auto* arm = new MatrixTransform(nullptr, matrix4x4f::Identity);
        model.GetRoot()->AddChild(arm);
        AnimationChannel channel(arm);
        for (int k = 0; k < 10; k++) {
            // The angle grows by 0.3 radians a key and is shifted by the channel number, so
            // channels differ. The half angles below make a unit quaternion turning about y.
            const float a = 0.3f * float(k + c);
            channel.positionKeys.push_back({double(k), vector3f(float(k), float(c), 0)});
            channel.rotationKeys.push_back({double(k), Quaternionf(std::cos(a / 2), 0, std::sin(a / 2), 0)});
        }
        // Pushed once its keys are filled, since the list receives a copy of the local channel.
        animation->GetChannels().push_back(channel);
    }
    model.GetAnimations().push_back(std::move(animation));
    model.SetAnimationActive(0, true);
    double progress = 0.0;
    for (auto _ : state) {
        // Wraps progress into [0, 1): 0.9864 + 0.0137 becomes 0.0001, so about 73 steps sweep the
        // animation once.
        progress = std::fmod(progress + 0.0137, 1.0);
        model.GetAnimations()[0]->SetProgress(progress);
        model.UpdateAnimations();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_UpdateAnimationsOf100Channels)->Unit(benchmark::kMicrosecond);
