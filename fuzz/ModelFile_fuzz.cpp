// libFuzzer target for binary model files: any input to LoadCompressed must
// give null (with a log line) or a whole model that can be copied and drawn,
// never a crash, a leak or a huge allocation. Opens a hidden GL window, so
// it runs under xvfb-run (fuzz/run-modelfile).
#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/TextureBuilder.h"
#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/RendererOGL.h"
#include "scenegraph/Model.h"
#include "scenegraph/loader/BinaryConverter.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

Graphics::Renderer* MakeRenderer() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        std::abort();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_Window* window = SDL_CreateWindow("fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window))
        std::abort();
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result != GLEW_OK && result != 4)
        std::abort();
    static FileSystem::FileSourceFS data("data");
    FileSystem::gameDataFiles.AppendSource(&data);
    Graphics::TextureBuilder::Init();
    Graphics::Renderer::Settings settings;
    settings.width = 64;
    settings.height = 64;
    auto* renderer = new Graphics::RendererOGL(window, settings, nullptr);
    Graphics::OGL::InitGLFunctions(false, true);
    Graphics::OGL::SetFixedGLState();
    return renderer;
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
