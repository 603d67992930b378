// Costs of the script value types seen from a script: each loop runs 1000
// operations, so the figures are per operation. A plain Lua number loop and
// the engine generator give the floor to compare with.

#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/support/TestGameBindings.h"
#include "core/FileSystem.h"
#include "core/Random.h"
#include "lua/LuaFixed.h"
#include "lua/LuaManager.h"

namespace {

// A script runtime for one benchmark call, with the operands and the function loop as globals.
struct Runtime {
    explicit Runtime(const char* loopBody) {
        // The comma expression runs FileSystem::Init on the first construction only, while the Lua
        // state is made anew each time.
        static bool once = (FileSystem::Init(), true);
        (void)once;
        Lua::Init(nullptr, TestGameBindings::None());
        L = Lua::manager->GetLuaState();
        // Must come before the script below, which calls fixed.new.
        LuaFixed::Register(L);
        // The operands are globals, so their lookup is part of each figure; x is local, and
        // returning it gives the loop a result.
        const std::string code = std::string("Rand = require 'Rand' r = Rand.New(42) "
                                             "a, b = Vector3(1, 2, 3), Vector3(0.5, 0.25, 2) "
                                             "p, q = Vector2(1, 2), Vector2(3, 4) c = Color(10, 20, 30) "
                                             "f, g = fixed.new(22, 7), fixed.new(7, 22) "
                                             "function loop() local x for i = 1, 1000 do ") +
                                 loopBody + " end return x end";
        // A failed load skips the call, and either failure leaves its message on top of the stack
        // for the exception.
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
    }
    ~Runtime() { Lua::Uninit(); }
    lua_State* L;
};

void RunLoop(benchmark::State& state, const char* loopBody) {
    Runtime runtime(loopBody);
    lua_State* L = runtime.L;
    lua_getglobal(L, "loop");
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        // The call consumes the function it runs, so a copy is pushed and the original stays at
        // its index.
        lua_pushvalue(L, loop);
        // The call is unprotected, so a loop body must not raise an error.
        lua_call(L, 0, 1);
        // Dropping the result keeps the stack at the same height from pass to pass.
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_NumberArithmetic(benchmark::State& state) {
    RunLoop(state, "x = i * 0.5 + 1.25");
}
BENCHMARK(BM_NumberArithmetic);

void BM_Vector3AddAndScale(benchmark::State& state) {
    // Two vector operations count as one item: b * 2 gives (1, 0.5, 4), and adding a gives (2,
    // 2.5, 7).
    RunLoop(state, "x = a + b * 2");
}
BENCHMARK(BM_Vector3AddAndScale);

void BM_Vector3FieldRead(benchmark::State& state) {
    RunLoop(state, "x = a.y");
}
BENCHMARK(BM_Vector3FieldRead);

void BM_Vector3FieldWrite(benchmark::State& state) {
    // Nothing is assigned to x here, so the loop returns nil.
    RunLoop(state, "a.x = i");
}
BENCHMARK(BM_Vector3FieldWrite);

void BM_Vector3Dot(benchmark::State& state) {
    RunLoop(state, "x = a:dot(b)");
}
BENCHMARK(BM_Vector3Dot);

void BM_Vector2Rotate(benchmark::State& state) {
    RunLoop(state, "x = p:rotate(0.5)");
}
BENCHMARK(BM_Vector2Rotate);

void BM_ColorShade(benchmark::State& state) {
    RunLoop(state, "x = c:shade(0.25)");
}
BENCHMARK(BM_ColorShade);

void BM_RandInteger(benchmark::State& state) {
    // The generator r lives as long as the runtime, so its draws go on from one pass to the next.
    RunLoop(state, "x = r:Integer(1, 6)");
}
BENCHMARK(BM_RandInteger);

void BM_RandNormal(benchmark::State& state) {
    RunLoop(state, "x = r:Normal(5, 2)");
}
BENCHMARK(BM_RandNormal);

void BM_FixedMultiply(benchmark::State& state) {
    RunLoop(state, "x = f * g");
}
BENCHMARK(BM_FixedMultiply);

void BM_FixedDivide(benchmark::State& state) {
    RunLoop(state, "x = f / g");
}
BENCHMARK(BM_FixedDivide);

// The engine generator's draw, for comparison with the script's.
void BM_EngineRandomInteger(benchmark::State& state) {
    // Seeded outside the loop, so only the draws are timed. One pass is one draw here, against
    // 1000 in the script's loop, so compare this time with the script's time divided by 1000.
    Random rng(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.Int32(1, 6));
}
BENCHMARK(BM_EngineRandomInteger);

} // namespace
