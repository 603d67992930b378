// The bays of a busy orbital station per physics step: ships held on their
// pads and ships carried out of their bays, placed as the station turns.

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>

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
#include "ship/Ship.h"
#include "ship/ShipHooks.h"
#include "ship/SpaceStation.h"
#include "world/BodyComponentDB.h"
#include "world/Space.h"
#include "world/WorldHooks.h"

namespace {

Space* s_space = nullptr;

// A hidden window and renderer for the model cache, the galaxy, the ship and
// station types and the component pools, made once.
RefCountedPtr<Galaxy> Setup() {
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
        BodyComponentDB::Init();
        ShipType::Init();
        SpaceStation::Init();
        Lua::Init(nullptr);
        World::GetHooks().currentSpace = [] { return s_space; };
    }
    return GalaxyGenerator::GetGalaxy();
}

// The home system's orbital station with a ship in each of its four bays:
// two held on their pads, two being carried out through their ports. Each
// iteration is one step of the station's bay work (the stage machine, the
// doors, the bay lights, the spin and the placement of all four ships);
// the stages are held where they are so every step does the same work.
void BM_BusyStationBays(benchmark::State& state) {
    Space space(nullptr, Setup(), SystemPath(0, 0, 0, 0));
    s_space = &space;
    SpaceStation* station = nullptr;
    for (Body* body : space.GetBodies())
        if (body->IsType(OBJECT_SPACESTATION) && !static_cast<SpaceStation*>(body)->IsGroundStation())
            station = static_cast<SpaceStation*>(body);
    std::vector<Ship*> ships;
    for (int bay = 0; bay < 4; bay++) {
        auto* ship = new Ship(bay % 2 ? "courier" : "freighter");
        ship->SetFrame(station->GetFrame());
        space.AddBody(ship);
        ship->SetDockedWith(station, bay);
        ships.push_back(ship);
    }
    ships[0]->Undock();
    ships[2]->Undock();
    for (auto _ : state) {
        station->StaticUpdate(0.0f);
        station->TimeStepUpdate(1.0f / 60);
    }
    benchmark::DoNotOptimize(ships[1]->GetPosition());
    state.SetItemsProcessed(state.iterations() * 4);
    s_space = nullptr;
}
BENCHMARK(BM_BusyStationBays)->Unit(benchmark::kMicrosecond);

} // namespace
