// The font atlas when a mod asks for the game's font at every size from 128
// to 512 in one frame (385 PushFont calls), beside the game's own fonts
// alone: the time of the frame start that builds the atlas (and its RGBA
// pixels for the texture), the atlas's pixels and the most heap the build
// held. The mod's sizes are built within
// the atlas's budget for mods and the rest served by the nearest size built.
// Needs no display: the atlas is built without a renderer.
#include "core/FileSystem.h"
#include "ui/Instance.h"

#include "BenchImGui.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The game data, read from the source folder: the font definitions through
// the file system, the font files from the data folder on disk.
void UseSourceData() {
    static const bool once = [] {
        if (::chdir(CORVANE_SOURCE_DIR) != 0)
            return false;
        static FileSystem::FileSourceFS data(CORVANE_SOURCE_DIR "/data");
        FileSystem::gameDataFiles.AppendSource(&data);
        return true;
    }();
    (void)once;
}

size_t AtlasHeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The most heap in use while it lives, sampled by a thread of its own.
class AtlasHeapPeak {
public:
    AtlasHeapPeak()
        : m_peak(AtlasHeapInUse()), m_sampler([this] {
              while (!m_stop.load()) {
                  m_peak.store(std::max(m_peak.load(), AtlasHeapInUse()));
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          }) {}
    ~AtlasHeapPeak() {
        m_stop = true;
        m_sampler.join();
    }
    size_t Peak() const { return std::max(m_peak.load(), AtlasHeapInUse()); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_peak;
    std::thread m_sampler;
};

// Argument 0: the game's fonts alone (the main menu's sizes at a window 720
// pixels high, and the default one); 1: with the mod's 385 sizes asked first.
void BM_FontAtlasBake(benchmark::State& state) {
    UseSourceData();
    const bool withMod = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        BenchImGuiContext context(1280, 720);
        CvGui::Instance gui(nullptr);
        for (int size : {72, 24, 16})
            gui.GetScriptFont("corvillium", size, true);
        if (withMod)
            for (int size = 128; size <= 512; ++size)
                gui.GetScriptFont("corvillium", size, false);
        const size_t before = AtlasHeapInUse();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        size_t peak = 0;
        {
            AtlasHeapPeak heap;
            gui.BakeFonts();
            // The pixels as the renderer's bridge takes them for the texture.
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
            peak = heap.Peak();
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        state.counters["bake_ms"] = ms;
        state.counters["atlas_Mpixels"] = double(atlas.TexWidth) * atlas.TexHeight / 1e6;
        state.counters["estimate_Mpixels"] = gui.AtlasPixels() / 1e6;
        state.counters["heap_peak_MB"] = double(peak - std::min(peak, before)) / (1024.0 * 1024.0);
        state.counters["fonts"] = double(atlas.Fonts.Size);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FontAtlasBake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
