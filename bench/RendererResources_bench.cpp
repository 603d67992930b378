// Renderer resources: vertex-format hashing and lookup, per-frame uniform
// allocation, and material variant lookup. Needs an X display (xvfb-run).
#include "core/FileSystem.h"
#include "graphics/NameHash.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/Shader.h"
#include "graphics/opengl/UniformBufferGL.h"

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Graphics;

namespace {
// A hidden window with a 3.2 core context, made once and kept.
bool RequireGL() {
    static const bool ready = [] {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !SDL_GL_CreateContext(window))
            return false;
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        static FileSystem::FileSourceFS data(CORVANE_SOURCE_DIR "/data");
        FileSystem::gameDataFiles.AppendSource(&data);
        return result == GLEW_OK || result == 4;
    }();
    return ready;
}

const uint32_t masks[] = {
    POSITION,
    POSITION | DIFFUSE,
    POSITION | UV0,
    POSITION | NORMAL,
    POSITION | NORMAL | UV0,
    POSITION | DIFFUSE | UV0,
    POSITION | NORMAL | DIFFUSE,
    POSITION | NORMAL | UV0 | TANGENT,
};
} // namespace

static void BM_VertexFormatFromMaskAndHash(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const VertexFormatDesc desc = VertexFormatDesc::FromAttribSet(masks[i++ % std::size(masks)]);
        benchmark::DoNotOptimize(desc.Hash());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VertexFormatFromMaskAndHash);

// What a material creation pays: hash a layout and find it among the cached ones.
static void BM_VertexFormatCacheLookup(benchmark::State& state) {
    if (!RequireGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    OGL::RenderStateCache cache;
    VertexFormatDesc descs[std::size(masks)];
    for (size_t i = 0; i < std::size(masks); i++)
        cache.CacheVertexDesc(descs[i] = VertexFormatDesc::FromAttribSet(masks[i]));
    size_t i = 0;
    for (auto _ : state) {
        const uint64_t hash = cache.CacheVertexDesc(descs[i++ % std::size(descs)]);
        benchmark::DoNotOptimize(cache.GetVertexArrayObject(hash));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VertexFormatCacheLookup);

// One frame of per-draw blocks: state.range(0) allocations of 256 bytes,
// filled, committed once, then the buffer recycled.
static void BM_UniformAllocationsPerFrame(benchmark::State& state) {
    if (!RequireGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    OGL::UniformLinearBuffer buffer(0x100000);
    const int draws = int(state.range(0));
    for (auto _ : state) {
        for (int d = 0; d < draws; d++) {
            OGL::ScopedUniformAllocation allocation(&buffer, 256);
            std::memset(allocation.Data(), d, 256);
        }
        buffer.Commit();
        buffer.Reset();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_UniformAllocationsPerFrame)->Arg(100)->Arg(2000);

// The lookup a lit material makes at every queued draw when the light count
// differs from the one it was built for.
static void BM_MaterialVariantLookup(benchmark::State& state) {
    if (!RequireGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    static OGL::Shader shader("unlit");
    MaterialDescriptor descs[8];
    for (int i = 0; i < 8; i++) {
        descs[i].quality = uint32_t(i);
        descs[i].numLights = uint32_t(i % 4);
        shader.GetProgramForDesc(descs[i]);
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shader.GetProgramForDesc(descs[i++ % 8]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialVariantLookup);

static void BM_ShaderBindingLookup(benchmark::State& state) {
    if (!RequireGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    static OGL::Shader shader("lit");
    const uint64_t names[] = {NameHash("DrawData"), NameHash("LightData")};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shader.GetBufferBindingInfo(names[i++ % 2]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderBindingLookup);
