// A gas giant's painted cube texture (1024 texels with its mip chain, as at
// the default detail) made new, against one taken from and given back to the
// store of spares, on the real renderer: what the frame that starts a giant's
// painting pays either way.
#include "../tests/terrain/TerrainGLWindow.h"
#include "terrain/GasGiantJobs.h"
#include "terrain/GasGiantSpareTextures.h"

#include <benchmark/benchmark.h>

static void BM_PaintedCubeNew(benchmark::State& state) {
    Graphics::Renderer* renderer = TerrainGLWindow::Get().renderer;
    if (!renderer) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GasGiantJobs::NewCubeTexture(renderer, int(state.range(0)), true));
}
BENCHMARK(BM_PaintedCubeNew)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PaintedCubeSpare(benchmark::State& state) {
    Graphics::Renderer* renderer = TerrainGLWindow::Get().renderer;
    if (!renderer) {
        state.SkipWithError("no OpenGL window");
        return;
    }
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
