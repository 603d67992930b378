/*
 * Starts, fills and ends the game's Lua state. Init creates the manager, registers the value types
 * and runs the autoload script; InitModules adds classes, serializer, timer and modules, then
 * imports the scripts that use them. UninitModules takes these services down while the state is
 * still open, and Uninit closes it. The calls belong in this order, as they share the global
 * manager.
 */
#include "lua/LuaManager.h"

#include <cstdlib>

#include "core/Log.h"
#include "lua/LuaArgChecks.h"
#include "lua/LuaColor.h"
#include "lua/LuaConstants.h"
#include "lua/LuaDebug.h"
#include "lua/LuaEvent.h"
#include "lua/LuaFileSystem.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaModules.h"
#include "lua/LuaObject.h"
#include "lua/LuaPropertyMap.h"
#include "lua/LuaRand.h"
#include "lua/LuaRun.h"
#include "lua/LuaSerializer.h"
#include "lua/LuaTimer.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"

LuaManager* Lua::manager = nullptr;

namespace {

bool s_instantiated = false;

} // namespace

LuaManager::LuaManager(JobQueue* scriptJobs, const Lua::GameBindings& bindings)
    : m_state(nullptr), m_bindings(bindings), m_jobs(scriptJobs) {
    // Checked before a state is made; the flag is cleared again in the destructor, so a new
    // manager may follow a destroyed one.
    if (s_instantiated) {
        Log::Info("Can't instantiate more than one LuaManager");
        std::abort();
    }
    m_state = LuaMemoryLimit::NewState();
    Lua::OpenStandardLibs(m_state);
    LuaDebug::LogCallStack(m_state);
    lua_pushliteral(m_state, "Lua 5.2");
    LuaDebug::LogValue(m_state, -1);
    lua_pop(m_state, 1);
    s_instantiated = true;
}

LuaManager::~LuaManager() {
    LuaObjectBase::ForgetClasses();
    // Finalizers that run here still find Lua::manager set, as Uninit clears it only after the
    // delete. m_jobs is destroyed after this body, so it outlives the state.
    lua_close(m_state);
    s_instantiated = false;
}

void LuaManager::ScheduleJob(Job* job) {
    if (job)
        m_jobs.Order(job);
}

void LuaManager::CollectGarbage() {
    lua_gc(m_state, LUA_GCCOLLECT, 0);
}

uint64_t LuaManager::GetMemoryUsage() const {
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 make 3 * 1024 +
    // 100 = 3172.
    const int kilobytes = lua_gc(m_state, LUA_GCCOUNT, 0);
    const int bytes = lua_gc(m_state, LUA_GCCOUNTB, 0);
    return uint64_t(kilobytes) * 1024 + uint64_t(bytes);
}

namespace Lua {

void Init(JobQueue* scriptJobs, const GameBindings& bindings) {
    manager = new LuaManager(scriptJobs, bindings);
    lua_State* L = manager->GetLuaState();
    LuaRand::Register(L);
    LuaVector3::Register(L);
    LuaVector2::Register(L);
    LuaColor::Register(L);
    LuaArgChecks::Register(L);
    LuaEvent::RegisterChecks(L);
    bindings.RegisterStartupModules(L);
    cv_lua_dofile_path(manager->GetLuaState(), "libs/autoload.lua", 0);
}

void InitModules() {
    lua_State* L = manager->GetLuaState();
    const GameBindings& bindings = manager->Bindings();
    const int top = lua_gettop(L);

    LuaPropertyMap::Register(L);
    bindings.RegisterClasses(L);

    // Both objects exist before their classes register and before any module script runs.
    Cv::luaSerializer = new LuaSerializer();
    Cv::luaTimer = new LuaTimer();

    LuaSerializer::Register();
    LuaTimer::Register();
    LuaEvent::Init();
    LuaConstants::Register(L);
    bindings.RegisterFirstModules(L);
    LuaFileSystem::Register(L);
    bindings.RegisterModules(L);
    // Drops whatever the registrations left on the stack.
    lua_settop(L, top);

    if (Lua::Import(L, "cvgui", false))
        lua_pop(L, 1);
    Lua::ImportDirectory(L, "cvgui.modules");
    Lua::ImportDirectory(L, "cvgui.views");
    Lua::ImportDirectory(L, "modules");

    bindings.StartServices();
}

void UninitModules() {
    // Needs the manager, so it must run before Uninit.
    LuaEvent::Uninit();
    manager->Bindings().StopServices(manager->GetLuaState());
    delete Cv::luaSerializer;
    Cv::luaSerializer = nullptr;
    delete Cv::luaTimer;
    Cv::luaTimer = nullptr;
}

void Uninit() {
    delete manager;
    manager = nullptr;
}

} // namespace Lua
