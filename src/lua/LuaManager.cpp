#include "lua/LuaManager.h"

#include <cstdlib>

#include "core/Log.h"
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

Lua::RegistrationFunction s_registrations[size_t(Lua::Registration::Count)] = {};

void RunRegistration(Lua::Registration step) {
    if (Lua::RegistrationFunction function = s_registrations[size_t(step)])
        function(Lua::manager->GetLuaState());
}

void RunRegistrations(Lua::Registration first, Lua::Registration last) {
    for (size_t step = size_t(first); step <= size_t(last); ++step)
        RunRegistration(Lua::Registration(step));
}

} // namespace

LuaManager::LuaManager(JobQueue* scriptJobs) : m_state(nullptr), m_jobs(scriptJobs) {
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
    const int kilobytes = lua_gc(m_state, LUA_GCCOUNT, 0);
    const int bytes = lua_gc(m_state, LUA_GCCOUNTB, 0);
    return uint64_t(kilobytes) * 1024 + uint64_t(bytes);
}

namespace Lua {

void SetRegistration(Registration step, RegistrationFunction function) {
    s_registrations[size_t(step)] = function;
}

void Init(JobQueue* scriptJobs) {
    manager = new LuaManager(scriptJobs);
    lua_State* L = manager->GetLuaState();
    LuaRand::Register(L);
    LuaVector3::Register(L);
    LuaVector2::Register(L);
    LuaColor::Register(L);
    RunRegistration(Registration::Engine);
    cv_lua_dofile_path(manager->GetLuaState(), "libs/autoload.lua", 0);
}

void InitModules() {
    lua_State* L = manager->GetLuaState();
    const int top = lua_gettop(L);

    LuaPropertyMap::Register(L);
    RunRegistrations(Registration::Body, Registration::GunManager);

    Cv::luaSerializer = new LuaSerializer();
    Cv::luaTimer = new LuaTimer();

    LuaSerializer::Register();
    LuaTimer::Register();
    LuaEvent::Init();
    LuaConstants::Register(L);
    RunRegistrations(Registration::Lang, Registration::Input);
    LuaFileSystem::Register(L);
    RunRegistrations(Registration::Json, Registration::SceneGraph);
    lua_settop(L, top);

    if (Lua::Import(L, "cvgui", false))
        lua_pop(L, 1);
    Lua::ImportDirectory(L, "cvgui.modules");
    Lua::ImportDirectory(L, "cvgui.views");
    Lua::ImportDirectory(L, "modules");

    RunRegistration(Registration::NameGenInit);
}

void UninitModules() {
    LuaEvent::Uninit();
    RunRegistration(Registration::InputUninit);
    RunRegistration(Registration::NameGenUninit);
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
