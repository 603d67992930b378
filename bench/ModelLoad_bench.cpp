// Model loading: a 50 000-triangle model built from its definition and glTF
// file (import, conversion, collision mesh) beside the same model read from
// its binary model file (LZ4), each a whole LoadModel of a fresh loader.
// The goal: the binary file at most 0.3x the import. Needs an X display
// (xvfb-run) and python3 (the model is written at start by a tools/ script).
#include "../tests/support/SgmWriter.h"
#include "BenchRenderer.h"
#include "core/FileSystem.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/loader/BinaryConverter.h"
#include "scenegraph/loader/Loader.h"

#include <benchmark/benchmark.h>
#include <lz4frame.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

std::string g_folder;

Graphics::Renderer* RequireRenderer() {
    static Graphics::Renderer* renderer = []() -> Graphics::Renderer* {
        SDL_Window* window = OpenBenchWindow();
        if (!window)
            return nullptr;
        // The generated model first, then the game data (shaders).
        char folder[] = "/tmp/modelbenchXXXXXX";
        if (!mkdtemp(folder))
            return nullptr;
        g_folder = folder;
        const std::string command =
            std::string("python3 " CORVANE_SOURCE_DIR "/tools/make_bench_model.py ") + g_folder;
        if (std::system(command.c_str()) != 0)
            return nullptr;
        static FileSystem::FileSourceFS generated(g_folder);
        static FileSystem::FileSourceFS data(CORVANE_SOURCE_DIR "/data");
        FileSystem::gameDataFiles.AppendSource(&generated);
        FileSystem::gameDataFiles.AppendSource(&data);
        return MakeBenchRenderer(window);
    }();
    return renderer;
}

void BM_LoadFromDefinitionAndGltf(benchmark::State& state) {
    Graphics::Renderer* renderer = RequireRenderer();
    if (!renderer)
        return state.SkipWithError("no GL context");
    for (auto _ : state) {
        SceneGraph::Loader loader(renderer, false, false);
        std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("bench_grid"));
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(BM_LoadFromDefinitionAndGltf)->Unit(benchmark::kMillisecond);

void BM_LoadFromBinaryModelFile(benchmark::State& state) {
    Graphics::Renderer* renderer = RequireRenderer();
    if (!renderer)
        return state.SkipWithError("no GL context");
    static const bool written = [renderer] {
        SceneGraph::Loader loader(renderer, false, false);
        std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("bench_grid"));
        const std::string bytes = sgm::WriteModel(*model);
        std::string packed(LZ4F_compressFrameBound(bytes.size(), nullptr), '\0');
        packed.resize(LZ4F_compressFrame(packed.data(), packed.size(), bytes.data(), bytes.size(), nullptr));
        std::ofstream(g_folder + "/models/bench_grid/bench_grid.sgm", std::ios::binary) << packed;
        return true;
    }();
    benchmark::DoNotOptimize(written);
    for (auto _ : state) {
        SceneGraph::Loader loader(renderer, false, true);
        std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("bench_grid"));
        if (!model || model->GetName() != "bench_grid")
            return state.SkipWithError("binary model file not read");
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(BM_LoadFromBinaryModelFile)->Unit(benchmark::kMillisecond);

} // namespace
