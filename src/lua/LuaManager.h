#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/JobSet.h"

// Owner of the game's one Lua state.
class LuaManager {
public:
    explicit LuaManager(JobQueue* scriptJobs);
    ~LuaManager();
    LuaManager(const LuaManager&) = delete;
    LuaManager& operator=(const LuaManager&) = delete;

    lua_State* GetLuaState() const { return m_state; }

    void CollectGarbage();
    // Runs a job for a script in the background; a null job is ignored.
    void ScheduleJob(Job* job);
    // Bytes in use by the state.
    uint64_t GetMemoryUsage() const;

private:
    lua_State* m_state;
    JobSet m_jobs;
};

namespace Lua {

extern LuaManager* manager;

// Where the classes and modules built by other subsystems hook into the fixed
// start-up order. A subsystem installs its registration before Lua::Init or
// Lua::InitModules runs; steps nobody installed are skipped.
enum class Registration {
    // Lua::Init, after the value types and before "libs/autoload.lua" runs.
    Engine,
    // Lua::InitModules: classes, after PropertyMap.
    Body,
    Ship,
    SpaceStation,
    Planet,
    Star,
    Player,
    Missile,
    CargoBody,
    ModelBody,
    HyperspaceCloud,
    StarSystem,
    SystemPath,
    SystemView,
    SectorView,
    SectorMap,
    SystemBody,
    Faction,
    Galaxy,
    GunManager,
    // Lua::InitModules: modules, after Serializer, Timer, Event and Constants.
    Lang,
    Economy,
    Input,
    Json,
    Game,
    Format,
    Space,
    ShipDef,
    Music,
    Dev,
    SceneGraph,
    // Lua::UninitModules, after the event queue is released.
    InputUninit,
    // Lua::InitModules and Lua::UninitModules: the name generator of the
    // star-system population.
    NameGenInit,
    NameGenUninit,
    Count
};
using RegistrationFunction = void (*)(lua_State* L);
void SetRegistration(Registration step, RegistrationFunction function);

// Opens and sandboxes the standard libraries (also used by short-lived states).
void OpenStandardLibs(lua_State* L);

void Init(JobQueue* scriptJobs);
void InitModules();
void UninitModules();
void Uninit();

} // namespace Lua
