// Costs of the script runtime: a bound method call beside a plain C function
// doing the same work, pushing engine objects, events and saving script state.

#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/TestGameBindings.h"
#include "core/FileSystem.h"
#include "core/PropertyMap.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "lua/LuaSerializer.h"

struct BenchShip : DeleteEmitter {
    double fuel = 1.0;
};
template <>
const char* LuaObject<BenchShip>::s_type = "BenchShip";
template <>
const char* LuaObject<BenchShip>::s_inherit = nullptr;

// A class derived from the ship's, as the player's ship is: its objects find
// the ship's methods one class up.
struct BenchPlayerShip : BenchShip {};
template <>
const char* LuaObject<BenchPlayerShip>::s_type = "BenchPlayerShip";
template <>
const char* LuaObject<BenchPlayerShip>::s_inherit = "BenchShip";

// A ship as the game's bodies are: it carries a property map, so every member
// lookup asks the properties first.
struct BenchBody : DeleteEmitter, PropertiedObject {
    double fuel = 1.0;
};
template <>
const char* LuaObject<BenchBody>::s_type = "BenchBody";
template <>
const char* LuaObject<BenchBody>::s_inherit = nullptr;

namespace {

int l_ship_get_fuel(lua_State* L) {
    BenchShip* ship = LuaObject<BenchShip>::CheckFromLua(L, 1);
    lua_pushnumber(L, ship->fuel);
    return 1;
}

int l_body_get_fuel(lua_State* L) {
    BenchBody* body = LuaObject<BenchBody>::CheckFromLua(L, 1);
    lua_pushnumber(L, body->fuel);
    return 1;
}

// The same work without the object model, as a hand-written binding does it:
// the ship is a full userdata holding its pointer, checked by its metatable.
const char* const s_plainShip = "PlainShip";
int l_plain_checked_get_fuel(lua_State* L) {
    BenchShip* ship = *static_cast<BenchShip**>(luaL_checkudata(L, 1, s_plainShip));
    lua_pushnumber(L, ship->fuel);
    return 1;
}

// The cheapest check there is: the metatable compared with the one kept in
// the function's upvalue.
int l_plain_upvalue_checked_get_fuel(lua_State* L) {
    if (!lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        luaL_argerror(L, 1, "PlainShip expected");
    BenchShip* ship = *static_cast<BenchShip**>(lua_touserdata(L, 1));
    lua_pushnumber(L, ship->fuel);
    return 1;
}

// Less work than a binding: the ship comes as a light userdata, unchecked.
int l_plain_get_fuel(lua_State* L) {
    auto* ship = static_cast<BenchShip*>(lua_touserdata(L, 1));
    lua_pushnumber(L, ship->fuel);
    return 1;
}

struct Runtime {
    Runtime() {
        static bool once = (FileSystem::Init(), true);
        (void)once;
        Lua::Init(nullptr, TestGameBindings::None());
        L = Lua::manager->GetLuaState();
        // Of the modules only the serializer and the event queue: the others
        // (the UI's among them) would need a running program.
        Cv::luaSerializer = new LuaSerializer();
        LuaSerializer::Register();
        LuaEvent::Init();
        const luaL_Reg shipMethods[] = {{"GetFuel", l_ship_get_fuel}, {nullptr, nullptr}};
        LuaObject<BenchShip>::CreateClassWithPromotion(shipMethods, nullptr);
        const luaL_Reg bodyMethods[] = {{"GetFuel", l_body_get_fuel}, {nullptr, nullptr}};
        LuaObject<BenchBody>::CreateClassWithPromotion(bodyMethods, nullptr);
        const luaL_Reg noMethods[] = {{nullptr, nullptr}};
        LuaObject<BenchPlayerShip>::CreateClassWithPromotion(noMethods, nullptr);
    }
    ~Runtime() {
        LuaEvent::Uninit();
        delete Cv::luaSerializer;
        Cv::luaSerializer = nullptr;
        Lua::Uninit();
    }
    void Load(const char* code) {
        luaL_loadstring(L, code);
        lua_call(L, 0, 0);
    }
    // Global "ship": a full userdata holding the pointer, with the metatable
    // {__index = {GetFuel = a plain checked function}}; global "GetFuel": the
    // same function.
    void PushPlainShip(BenchShip* ship, bool upvalueCheck) {
        *static_cast<BenchShip**>(lua_newuserdata(L, sizeof(BenchShip*))) = ship;
        luaL_newmetatable(L, s_plainShip);
        lua_newtable(L);
        if (upvalueCheck) {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, l_plain_upvalue_checked_get_fuel, 1);
        } else {
            lua_pushcfunction(L, l_plain_checked_get_fuel);
        }
        lua_pushvalue(L, -1);
        lua_setglobal(L, "GetFuel");
        lua_setfield(L, -2, "GetFuel");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "ship");
    }
    lua_State* L;
};

void RunLoop(benchmark::State& state, lua_State* L) {
    lua_getglobal(L, "loop");
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * 1000);
}

const char* const s_methodLoop =
    "function loop() local s = ship local f = 0 for i = 1, 1000 do f = s:GetFuel() end end";
const char* const s_functionLoop =
    "function loop() local s = ship local f = 0 for i = 1, 1000 do f = GetFuel(s) end end";

// The yardsticks of the bound calls below: the same work (take the ship from
// the argument, check its kind, read the fuel) in a plain C function, checked
// the stock way (luaL_checkudata) or the cheapest way (metatable upvalue).
void PlainCall(benchmark::State& state, bool upvalueCheck, const char* loop) {
    Runtime runtime;
    BenchShip ship;
    runtime.PushPlainShip(&ship, upvalueCheck);
    runtime.Load(loop);
    RunLoop(state, runtime.L);
}
void BM_PlainCheckedMethodCall(benchmark::State& state) {
    PlainCall(state, false, s_methodLoop);
}
BENCHMARK(BM_PlainCheckedMethodCall);
void BM_PlainCheckedFunctionCall(benchmark::State& state) {
    PlainCall(state, false, s_functionLoop);
}
BENCHMARK(BM_PlainCheckedFunctionCall);
void BM_PlainUpvalueCheckedMethodCall(benchmark::State& state) {
    PlainCall(state, true, s_methodLoop);
}
BENCHMARK(BM_PlainUpvalueCheckedMethodCall);
void BM_PlainUpvalueCheckedFunctionCall(benchmark::State& state) {
    PlainCall(state, true, s_functionLoop);
}
BENCHMARK(BM_PlainUpvalueCheckedFunctionCall);

void BM_BoundMethodCall(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    LuaObject<BenchShip>::PushToLua(&ship);
    lua_setglobal(runtime.L, "ship");
    runtime.Load(s_methodLoop);
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_BoundMethodCall);

// The method of the parent class on an object of the derived class.
void BM_BoundInheritedMethodCall(benchmark::State& state) {
    Runtime runtime;
    BenchPlayerShip ship;
    LuaObject<BenchPlayerShip>::PushToLua(&ship);
    lua_setglobal(runtime.L, "ship");
    runtime.Load(s_methodLoop);
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_BoundInheritedMethodCall);

// The same on an object with a property map of a few entries, none named
// like the method.
void BM_BoundMethodCallWithProperties(benchmark::State& state) {
    Runtime runtime;
    BenchBody body;
    body.properties.Set(StringName("label"), Property(StringName("Bench")));
    body.properties.Set(StringName("mass"), Property(12.5));
    body.properties.Set(StringName("docked"), Property(false));
    LuaObject<BenchBody>::PushToLua(&body);
    lua_setglobal(runtime.L, "ship");
    runtime.Load(s_methodLoop);
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_BoundMethodCallWithProperties);

// The bound method looked up once: the class check alone, without __index.
void BM_BoundMethodCachedCall(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    LuaObject<BenchShip>::PushToLua(&ship);
    lua_setglobal(runtime.L, "ship");
    runtime.Load(
        "function loop() local s = ship local g = s.GetFuel local f = 0 for i = 1, 1000 do f = g(s) end end");
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_BoundMethodCachedCall);

// The earlier yardsticks, which do less than the bound method: no check of
// the argument's kind (kept to compare with figures measured against them).
void BM_PlainFunctionCall(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    lua_pushlightuserdata(runtime.L, &ship);
    lua_setglobal(runtime.L, "ship");
    lua_register(runtime.L, "GetFuel", l_plain_get_fuel);
    runtime.Load("function loop() local s = ship local g = GetFuel local f = 0 "
                 "for i = 1, 1000 do f = g(s) end end");
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_PlainFunctionCall);

void BM_PlainMethodCall(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    *static_cast<BenchShip**>(lua_newuserdata(runtime.L, sizeof(BenchShip*))) = &ship;
    runtime.Load("plainMeta = {__index = {}}");
    lua_getglobal(runtime.L, "plainMeta");
    lua_getfield(runtime.L, -1, "__index");
    lua_pushcfunction(runtime.L, [](lua_State* L) {
        lua_pushnumber(L, (*static_cast<BenchShip**>(lua_touserdata(L, 1)))->fuel);
        return 1;
    });
    lua_setfield(runtime.L, -2, "GetFuel");
    lua_pop(runtime.L, 1);
    lua_setmetatable(runtime.L, -2);
    lua_setglobal(runtime.L, "ship");
    runtime.Load(s_methodLoop);
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_PlainMethodCall);

void BM_PushKnownObjectAndCheck(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    for (auto _ : state) {
        LuaObject<BenchShip>::PushToLua(&ship);
        benchmark::DoNotOptimize(LuaObject<BenchShip>::CheckFromLua(-1));
        lua_pop(runtime.L, 1);
    }
}
BENCHMARK(BM_PushKnownObjectAndCheck);

void BM_PushNewObject(benchmark::State& state) {
    Runtime runtime;
    for (auto _ : state) {
        BenchShip ship;
        LuaObject<BenchShip>::PushToLua(&ship);
        lua_pop(runtime.L, 1);
    }
}
BENCHMARK(BM_PushNewObject);

// Reads of a shared global (a library table and a function of it) from a
// file's code: a trusted file falls back to the globals, an untrusted one (a
// mod's) to its own layer over them.
// Runs the function a file's code returns, which does 2000 items.
void FileLoop(benchmark::State& state, const std::string& code, bool trusted) {
    Runtime runtime;
    lua_State* L = runtime.L;
    Lua::DoChunk(L, code.data(), code.size(), "bench.lua", trusted, "bench.lua", 1);
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * 2000);
}
const char* const GlobalReads =
    "return function() local f for i = 1, 1000 do f = ipairs; f = string.format end end";
void BM_GlobalReadsTrustedFile(benchmark::State& state) {
    FileLoop(state, GlobalReads, true);
}
BENCHMARK(BM_GlobalReadsTrustedFile);
void BM_GlobalReadsUntrustedFile(benchmark::State& state) {
    FileLoop(state, GlobalReads, false);
}
BENCHMARK(BM_GlobalReadsUntrustedFile);

// A function of a trusted script module read and called: a trusted file holds
// the module, an untrusted one (a mod's) its read-only view, whose reads and
// calls hand out views in turn.
const char* const ModuleCalls = "local Event = require 'Event' return function() "
                                "for i = 1, 1000 do Event.Deregister('onBench', nil) end end";
void BM_ModuleCallsTrustedFile(benchmark::State& state) {
    FileLoop(state, ModuleCalls, true);
}
BENCHMARK(BM_ModuleCallsTrustedFile);
void BM_ModuleCallsUntrustedFile(benchmark::State& state) {
    FileLoop(state, ModuleCalls, false);
}
BENCHMARK(BM_ModuleCallsUntrustedFile);

// A function of an engine module read and called: a trusted file calls the
// function itself, an untrusted one (a mod's) its copy, read through the
// module's view; the registration judges its caller by the stack.
const char* const EngineCalls =
    "local Serializer = require 'Serializer' local f = function() end "
    "return function() for i = 1, 2000 do Serializer:Register('Bench', f, f) end end";
void BM_EngineCallsTrustedFile(benchmark::State& state) {
    FileLoop(state, EngineCalls, true);
}
BENCHMARK(BM_EngineCallsTrustedFile);
void BM_EngineCallsUntrustedFile(benchmark::State& state) {
    FileLoop(state, EngineCalls, false);
}
BENCHMARK(BM_EngineCallsUntrustedFile);

// A protected call of an empty function, which names the engine's functions
// in the argument errors it catches; a plain call beside it.
const char* const ProtectedCalls =
    "local f = function() end return function() for i = 1, 2000 do pcall(f) end end";
void BM_ProtectedCalls(benchmark::State& state) {
    FileLoop(state, ProtectedCalls, true);
}
BENCHMARK(BM_ProtectedCalls);
void BM_PlainCalls(benchmark::State& state) {
    FileLoop(state, "local f = function() end return function() for i = 1, 2000 do f() end end", true);
}
BENCHMARK(BM_PlainCalls);

// One of the engine's events queued by a script, which the queue checks
// against its declaration when the script is untrusted.
// An event of the script's own: a mod queues none of the engine's.
const char* const ScriptQueues = "local Event = require 'Event' return function() "
                                 "for i = 1, 2000 do Event.Queue('onBenchTick') end Event._Clear() end";
void BM_ScriptQueuesTrustedFile(benchmark::State& state) {
    FileLoop(state, ScriptQueues, true);
}
BENCHMARK(BM_ScriptQueuesTrustedFile);
void BM_ScriptQueuesUntrustedFile(benchmark::State& state) {
    FileLoop(state, ScriptQueues, false);
}
BENCHMARK(BM_ScriptQueuesUntrustedFile);

void BM_QueueAndDeliver10000Events(benchmark::State& state) {
    Runtime runtime;
    runtime.Load("delivered = 0 require('Event').Register('onShipScoopFuel', function(ship, body, n) "
                 "delivered = delivered + n end)");
    BenchShip ship;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            LuaEvent::Queue("onShipScoopFuel", &ship, &ship, 1);
        LuaEvent::Emit();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_QueueAndDeliver10000Events)->Unit(benchmark::kMillisecond);

void BM_SaveAndRestore10000Values(benchmark::State& state) {
    Runtime runtime;
    // 10000 values: 1000 records of a string, a number, a boolean and a
    // nested table of six numbers.
    runtime.Load(
        "local s = {} for i = 1, 1000 do s[i] = {name = 'ship ' .. i, fuel = i / 3, docked = i % 2 == 0, "
        "pos = {i, i + 1, i + 2, i + 3, i + 4, i + 5}} end "
        "require('Serializer'):Register('Bench', function() return s end, function(d) restored = d end)");
    for (auto _ : state) {
        nlohmann::json save = nlohmann::json::object();
        Cv::luaSerializer->InitTableRefs();
        Cv::luaSerializer->SaveModules(save);
        Cv::luaSerializer->UninitTableRefs();
        Cv::luaSerializer->InitTableRefs();
        Cv::luaSerializer->LoadModules(save);
        Cv::luaSerializer->UninitTableRefs();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SaveAndRestore10000Values)->Unit(benchmark::kMillisecond);

} // namespace
