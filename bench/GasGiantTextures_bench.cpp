// A gas giant's painted cube texture (1024 texels with its mip chain, as at
// the default detail) made new, against one taken from and given back to the
// store of spares, on the real renderer: what the frame that starts a giant's
// painting pays either way. Then its mip chain, made all at once, against
// the largest share of it the card's job makes in one turn (with the
// driver's work finished, as the frame's swap waits for it).
#include "../tests/terrain/TerrainGLWindow.h"
#include "terrain/GasGiantJobs.h"
#include "terrain/GasGiantSpareTextures.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>

// The shared test window's renderer, or null with the benchmark skipped.
static Graphics::Renderer* GasGiantBenchRenderer(benchmark::State& state) {
    Graphics::Renderer* renderer = TerrainGLWindow::Get().renderer;
    if (!renderer)
        state.SkipWithError("no OpenGL window");
    return renderer;
}

static void BM_PaintedCubeNew(benchmark::State& state) {
    Graphics::Renderer* renderer = GasGiantBenchRenderer(state);
    if (!renderer)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(GasGiantJobs::NewCubeTexture(renderer, int(state.range(0)), true));
}
BENCHMARK(BM_PaintedCubeNew)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PaintedCubeSpare(benchmark::State& state) {
    Graphics::Renderer* renderer = GasGiantBenchRenderer(state);
    if (!renderer)
        return;
    const int size = int(state.range(0));
    GasGiantJobs::SpareCubeTextures spares(GasGiantJobs::SpareCubeTextures::CubeBytes(size));
    spares.Give(GasGiantJobs::NewCubeTexture(renderer, size, true));
    for (auto _ : state) {
        RefCountedPtr<Graphics::Texture> texture = spares.Take(renderer, size);
        benchmark::DoNotOptimize(texture.Get());
        spares.Give(std::move(texture));
    }
}
BENCHMARK(BM_PaintedCubeSpare)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_PaintedCubeWholeMipChain(benchmark::State& state) {
    Graphics::Renderer* renderer = GasGiantBenchRenderer(state);
    if (!renderer)
        return;
    const RefCountedPtr<Graphics::Texture> cube =
        GasGiantJobs::NewCubeTexture(renderer, int(state.range(0)), true);
    for (auto _ : state) {
        cube->BuildMipmaps(0);
        glFinish();
    }
}
BENCHMARK(BM_PaintedCubeWholeMipChain)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first turn of the chain: level 1 of face 0, the level's widest rows.
static void BM_PaintedCubeMipTurn(benchmark::State& state) {
    Graphics::Renderer* renderer = GasGiantBenchRenderer(state);
    if (!renderer)
        return;
    const int size = int(state.range(0));
    const RefCountedPtr<Graphics::Texture> cube = GasGiantJobs::NewCubeTexture(renderer, size, true);
    constexpr int64_t texels = GasGiantJobs::SingleGPUGenJob::kTexelsPerTurn *
                               GasGiantJobs::SingleGPUGenJob::kMipTexelsPerPaintedTexel;
    const uint32_t rows = uint32_t(std::min<int64_t>(texels / (size / 2), size / 2));
    for (auto _ : state) {
        cube->BuildMipmapRows(0, 1, 0, rows);
        glFinish();
    }
}
BENCHMARK(BM_PaintedCubeMipTurn)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
