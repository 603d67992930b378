// Costs of the script runtime: a bound method call beside a plain C function
// doing the same work, pushing engine objects, events and saving script state.

#include <benchmark/benchmark.h>

#include "core/FileSystem.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaSerializer.h"
#include "lua/LuaUtils.h"

// The getters all read this one field, so their times differ by how each call reaches the ship,
// not by the work done.
struct BenchShip : DeleteEmitter {
    double fuel = 1.0;
};
template <>
const char* LuaObject<BenchShip>::s_type = "BenchShip";
template <>
const char* LuaObject<BenchShip>::s_inherit = nullptr;

namespace {

// The ship is argument 1, which method syntax fills with the object before the colon. The returned
// 1 tells Lua how many results lie on the stack.
int l_ship_get_fuel(lua_State* L) {
    BenchShip* ship = LuaObject<BenchShip>::CheckFromLua(1);
    lua_pushnumber(L, ship->fuel);
    return 1;
}

// The same work without the object model: the ship comes as a light userdata.
int l_plain_get_fuel(lua_State* L) {
    // The pointer is taken as it stands, with no class check, so the script must pass a light
    // userdata made from a BenchShip.
    auto* ship = static_cast<BenchShip*>(lua_touserdata(L, 1));
    lua_pushnumber(L, ship->fuel);
    return 1;
}

// One script state, started by the constructor and ended by the destructor. The benchmarks declare
// it before their ship, so the ship is destroyed first, while the state still exists.
struct Runtime {
    Runtime() {
        // The static's initialiser runs FileSystem::Init once per process, however many Runtime
        // objects are made.
        static bool once = (FileSystem::Init(), true);
        (void)once;
        Lua::Init(nullptr);
        Lua::InitModules();
        // Borrowed from the manager, so it can be fetched only after Lua::Init and must not be
        // used after Lua::Uninit.
        L = Lua::manager->GetLuaState();
        const luaL_Reg methods[] = {{"GetFuel", l_ship_get_fuel}, {nullptr, nullptr}};
        LuaObject<BenchShip>::CreateClassWithPromotion(methods, nullptr);
    }
    ~Runtime() {
        Lua::UninitModules();
        Lua::Uninit();
    }
    // Runs the chunk at once, so the globals it defines exist on return. The call takes the chunk
    // off the stack and leaves no results.
    void Load(const char* code) {
        luaL_loadstring(L, code);
        lua_call(L, 0, 0);
    }
    lua_State* L;
};

// Needs a global function loop that makes 1000 calls itself, so the cost of entering Lua is spread
// over them: 20 iterations count as 20000 items.
void RunLoop(benchmark::State& state, lua_State* L) {
    lua_getglobal(L, "loop");
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        // lua_call consumes the function it calls, so each iteration pushes a copy and the
        // original stays at its index.
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The method is looked up by name on each of the 1000 passes, so the time above
// BM_BoundMethodCachedCall is the price of that lookup.
void BM_BoundMethodCall(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    LuaObject<BenchShip>::PushToLua(&ship);
    lua_setglobal(runtime.L, "ship");
    runtime.Load("function loop() local s = ship local f = 0 for i = 1, 1000 do f = s:GetFuel() end end");
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_BoundMethodCall);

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

// The function is held in a local, as in the cached bound call, so the gap between those two is
// the price of CheckFromLua.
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

// The plain function called with method syntax on a userdata whose metatable
// indexes a plain table: what the call costs without the object model.
void BM_PlainMethodCall(benchmark::State& state) {
    Runtime runtime;
    BenchShip ship;
    *static_cast<BenchShip**>(lua_newuserdata(runtime.L, sizeof(BenchShip*))) = &ship;
    // The metatable is made as a global so that it can be fetched onto the stack above the
    // userdata and given its method there.
    runtime.Load("plainMeta = {__index = {}}");
    lua_getglobal(runtime.L, "plainMeta");
    lua_getfield(runtime.L, -1, "__index");
    lua_pushcfunction(runtime.L, [](lua_State* L) {
        // The userdata holds a pointer to the ship, not the ship itself, hence the second
        // dereference.
        lua_pushnumber(L, (*static_cast<BenchShip**>(lua_touserdata(L, 1)))->fuel);
        return 1;
    });
    lua_setfield(runtime.L, -2, "GetFuel");
    // Drops the __index table, leaving the metatable on top and the userdata below it at -2, as
    // lua_setmetatable needs. That call then pops the metatable, and lua_setglobal the userdata.
    lua_pop(runtime.L, 1);
    lua_setmetatable(runtime.L, -2);
    lua_setglobal(runtime.L, "ship");
    runtime.Load("function loop() local s = ship local f = 0 for i = 1, 1000 do f = s:GetFuel() end end");
    RunLoop(state, runtime.L);
}
BENCHMARK(BM_PlainMethodCall);

// The ship outlives the loop, so from the second iteration on the push meets an object it has
// pushed before.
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

// The ship is made and destroyed inside the loop, so its constructor and destructor are timed
// along with the push.
void BM_PushNewObject(benchmark::State& state) {
    Runtime runtime;
    for (auto _ : state) {
        BenchShip ship;
        LuaObject<BenchShip>::PushToLua(&ship);
        lua_pop(runtime.L, 1);
    }
}
BENCHMARK(BM_PushNewObject);

// Each iteration queues 10000 events and then delivers them in one Emit, while the ship they carry
// is still alive. The handler adds 1 per event, so delivered grows by 10000 an iteration.
void BM_QueueAndDeliver10000Events(benchmark::State& state) {
    Runtime runtime;
    runtime.Load("delivered = 0 require('Event').Register('onBench', function(ship, n) delivered = delivered "
                 "+ n end)");
    BenchShip ship;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            LuaEvent::Queue("onBench", &ship, 1);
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
        // The load gets a table-reference pass of its own and shares none with the save, as when a
        // save is read back later.
        Cv::luaSerializer->InitTableRefs();
        Cv::luaSerializer->LoadModules(save);
        Cv::luaSerializer->UninitTableRefs();
    }
    // Ten values a record: three plain fields, the nested table itself and its six numbers, times
    // 1000 records. Each is saved and restored once per iteration but counted once.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SaveAndRestore10000Values)->Unit(benchmark::kMillisecond);

} // namespace
