// libFuzzer target for binary model files: any input to LoadCompressed must
// give null (with a log line) or a whole model that can be copied and drawn,
// never a crash, a leak or a huge allocation. Opens a hidden GL window, so
// it runs under xvfb-run (fuzz/run-modelfile).
#include "../bench/BenchRenderer.h"
#include "core/FileSystem.h"
#include "scenegraph/Model.h"
#include "scenegraph/loader/BinaryConverter.h"

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// The benchmarks' hidden window and renderer, with the shaders from the
// source tree's data.
Graphics::Renderer* MakeRenderer() {
    SDL_Window* window = OpenBenchWindow();
    if (!window)
        std::abort();
    static FileSystem::FileSourceFS data("data");
    FileSystem::gameDataFiles.AppendSource(&data);
    return MakeBenchRenderer(window);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Graphics::Renderer* renderer = MakeRenderer();
    SceneGraph::BinaryConverter converter(renderer);
    std::unique_ptr<SceneGraph::Model> model(
        converter.LoadCompressed("fuzz", std::string_view(reinterpret_cast<const char*>(data), size)));
    if (model) {
        std::unique_ptr<SceneGraph::Model> instance(model->MakeInstance());
        instance->UpdateAnimations();
        instance->Render(matrix4x4f::Identity);
    }
    return 0;
}
