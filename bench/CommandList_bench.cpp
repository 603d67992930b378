// Draw calls through the command list beside the same OpenGL calls issued
// directly, and how many state changes the state cache saves on a scene of
// many materials. Needs a display (run under xvfb-run) and the repository
// root as the working directory (the shaders are read from data/).
#include "core/FileSystem.h"
#include "graphics/VertexArray.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/Program.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RendererOGL.h"
#include "graphics/opengl/UniformBufferGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Graphics;

namespace {

constexpr int DRAWS = 1000;

struct Scene {
    RendererOGL* renderer = nullptr;
    RefCountedPtr<MeshObject> mesh;
    std::vector<RefCountedPtr<Material>> materials; // 16 render states x 2 shaders
};

Scene& GetScene() {
    static Scene scene = [] {
        Scene s;
        SDL_Init(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        glewExperimental = GL_TRUE;
        glewInit();
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        Renderer::Settings settings;
        settings.width = settings.height = 64;
        s.renderer = new RendererOGL(window, settings, context);

        VertexArray triangle(POSITION | DIFFUSE);
        triangle.Add(vector3f(0, 0, 0), Color4ub(255, 0, 0));
        triangle.Add(vector3f(1, 0, 0), Color4ub(255, 0, 0));
        triangle.Add(vector3f(0, 1, 0), Color4ub(255, 0, 0));
        s.mesh.Reset(s.renderer->CreateMeshObjectFromArray(&triangle, nullptr, BUFFER_USAGE_STATIC));
        const VertexFormatDesc format = VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE);
        for (const char* shader : {"vtxColor", "unlit"}) {
            for (int i = 0; i < 16; i++) {
                RenderStateDesc state;
                state.blendMode = BlendMode(i % 4);
                state.cullMode = FaceCullMode((i / 4) % 3);
                state.depthWrite = i < 8;
                MaterialDescriptor desc;
                desc.vertexColors = true;
                s.materials.emplace_back(s.renderer->CreateMaterial(shader, desc, state, format));
            }
        }
        return s;
    }();
    return scene;
}

void BM_CommandListDraws(benchmark::State& state) {
    Scene& scene = GetScene();
    Material* material = scene.materials[0].Get();
    for (auto _ : state) {
        for (int i = 0; i < DRAWS; i++)
            scene.renderer->DrawMesh(scene.mesh.Get(), material);
        scene.renderer->FlushCommandBuffers();
        scene.renderer->EndFrame();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_CommandListDraws)->Unit(benchmark::kMicrosecond);

// The same work written by hand: per draw the material's per-draw data (as
// the command list has it made), then the program, the uniform block, the
// vertex array and the draw call, each issued at once.
void BM_DirectDraws(benchmark::State& state) {
    Scene& scene = GetScene();
    auto* material = static_cast<OGL::Material*>(scene.materials[0].Get());
    const uint32_t program = material->GetProgram()->GetProgramID();
    auto* mesh = static_cast<OGL::MeshObject*>(scene.mesh.Get());
    for (auto _ : state) {
        std::vector<BufferBinding> bindings;
        bindings.reserve(DRAWS);
        for (int i = 0; i < DRAWS; i++) {
            material->UpdateDrawData();
            bindings.push_back(material->GetBufferBindings().front());
        }
        scene.renderer->GetDrawUniformBuffer(0)->Commit(); // one buffer holds the frame
        for (const BufferBinding& binding : bindings) {
            glUseProgram(program);
            static_cast<OGL::UniformBuffer*>(binding.buffer)->BindRange(0, binding.offset, binding.size);
            mesh->Bind();
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        scene.renderer->EndFrame();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_DirectDraws)->Unit(benchmark::kMicrosecond);

// Draws cycling through 32 materials (16 render states, 2 shaders), in
// material order as a sorted scene would issue them: the counters give the
// state changes a naive renderer would make per frame and those the cache
// lets through.
void BM_StateChangesOnManyMaterials(benchmark::State& state) {
    Scene& scene = GetScene();
    const int perMaterial = DRAWS / int(scene.materials.size());
    int64_t naive = 0, applied = 0;
    for (auto _ : state) {
        naive = applied = 0;
        uint64_t lastState = 0;
        Material* lastMaterial = nullptr;
        for (auto& material : scene.materials) {
            for (int i = 0; i < perMaterial; i++) {
                scene.renderer->DrawMesh(scene.mesh.Get(), material.Get());
                naive += 2; // render state and program on every draw
                if (material->renderState != lastState)
                    applied++;
                if (!lastMaterial || static_cast<OGL::Material*>(lastMaterial)->GetProgram() !=
                                         static_cast<OGL::Material*>(material.Get())->GetProgram())
                    applied++;
                lastState = material->renderState;
                lastMaterial = material.Get();
            }
        }
        scene.renderer->FlushCommandBuffers();
        scene.renderer->EndFrame();
    }
    glFinish();
    state.counters["naive_changes"] = double(naive);
    state.counters["applied_changes"] = double(applied);
    state.SetItemsProcessed(state.iterations() * perMaterial * int64_t(scene.materials.size()));
}
BENCHMARK(BM_StateChangesOnManyMaterials)->Unit(benchmark::kMicrosecond);

} // namespace
