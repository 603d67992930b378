#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/JobSet.h"
#include "lua/LuaGameBindings.h"

// Owner of the game's one Lua state and of the game's bindings into it,
// which must outlive it.
class LuaManager {
public:
    LuaManager(JobQueue* scriptJobs, const Lua::GameBindings& bindings);
    ~LuaManager();
    LuaManager(const LuaManager&) = delete;
    LuaManager& operator=(const LuaManager&) = delete;

    lua_State* GetLuaState() const { return m_state; }
    const Lua::GameBindings& Bindings() const { return m_bindings; }

    void CollectGarbage();
    // Runs a job for a script in the background; a null job is ignored.
    void ScheduleJob(Job* job);
    // Bytes in use by the state.
    uint64_t GetMemoryUsage() const;

private:
    lua_State* m_state;
    const Lua::GameBindings& m_bindings;
    JobSet m_jobs;
};

namespace Lua {

extern LuaManager* manager;

// Opens and sandboxes the standard libraries (also used by short-lived states).
void OpenStandardLibs(lua_State* L);

// Makes the state with the game's bindings; these stay in use until Uninit.
void Init(JobQueue* scriptJobs, const GameBindings& bindings);
void InitModules();
void UninitModules();
void Uninit();

} // namespace Lua
