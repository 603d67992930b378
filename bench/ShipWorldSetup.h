#pragma once

// What the ship benchmarks share, made once per program: a hidden window
// and renderer for the model cache, the galaxy, the component pools, the
// ship types and the game's Lua state (ships push themselves to scripts for
// their events, as in a game).

#include "../tests/support/TestGameBindings.h"
#include "BenchRenderer.h"
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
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
        SDL_Window* window = OpenBenchWindow();
        EnumStrings::Init();
        FileSystem::Init();
        Cv::modelCache = new ModelCache(MakeBenchRenderer(window));
        GalaxyCacheJobs::SetQueue(&jobs);
        GalaxyGenerator::Init("legacy", -1);
        ShipBodies::Init();
        ShipType::Init();
        Lua::Init(nullptr, TestGameBindings::None());
    }
    return GalaxyGenerator::GetGalaxy();
}
