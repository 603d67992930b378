#pragma once

// What the ship benchmarks share, made once per program: a hidden window
// and renderer for the model cache, the galaxy, the component pools, the
// ship types and the game's Lua state (ships push themselves to scripts for
// their events, as in a game).

#include <GL/glew.h>
#include <SDL.h>

#include "../tests/support/TestGameBindings.h"
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
#include "graphics/TextureBuilder.h"
#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/RendererOGL.h"
#include "lua/LuaManager.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/ModelCache.h"
#include "ship/ShipBodies.h"
#include "ship/ShipType.h"

inline RefCountedPtr<Galaxy> SetUpShipWorld() {
    static bool done = false;
    static SyncJobQueue jobs;
    if (!done) {
        done = true;
        SDL_Init(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GL_CreateContext(window);
        glewExperimental = GL_TRUE;
        glewInit();
        EnumStrings::Init();
        FileSystem::Init();
        Graphics::TextureBuilder::Init();
        Graphics::Renderer::Settings settings;
        settings.width = 64;
        settings.height = 64;
        auto* renderer = new Graphics::RendererOGL(window, settings, nullptr);
        Graphics::OGL::InitGLFunctions(false, true);
        Graphics::OGL::SetFixedGLState();
        Cv::modelCache = new ModelCache(renderer);
        GalaxyCacheJobs::SetQueue(&jobs);
        GalaxyGenerator::Init("legacy", -1);
        ShipBodies::Init();
        ShipType::Init();
        Lua::Init(nullptr, TestGameBindings::None());
    }
    return GalaxyGenerator::GetGalaxy();
}
