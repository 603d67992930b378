// One physics step of a running game (Game::TimeStep of 1/60 s): the Mars
// start docked at Tharsis Spaceport alone (0) and with 1 000 to 10 000 more
// ships on orbits of Mars, as thinly spread at every count: the per-ship cost
// should not grow with the count.

#include <benchmark/benchmark.h>

#include "GameWorldSetup.h"

namespace {

void BM_GameTimeStep(benchmark::State& state) {
    Game* game = NewMarsGame(int(state.range(0)));
    for (auto _ : state)
        game->TimeStep(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations());
    delete game;
}
BENCHMARK(BM_GameTimeStep)->Arg(0)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
