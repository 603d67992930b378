// AI ships stepped under their orders beside the same ships idle, and
// flight profiles solved.

#include <benchmark/benchmark.h>

#include "../tests/support/TestGameClock.h"
#include "../tests/support/TestShipGame.h"
#include "../tests/support/TestWorldGame.h"
#include "ShipWorldSetup.h"

#include "core/Random.h"
#include "core/StepContext.h"
#include "ship/FlightProfile.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "world/Space.h"

namespace {

double s_time = 0;
TestWorldGame s_world;
Space* s_space = nullptr;

// The shared engine set-up with the station types and the game's
// interfaces answered by this benchmark's Space and clock.
RefCountedPtr<Galaxy> Setup() {
    static const bool once = [] {
        SetUpShipWorld();
        SpaceStation::Init();
        s_world.currentSpace = [] { return s_space; };
        s_world.makeStation = [](SystemBody* body) -> Body* { return SpaceStation::MakeFor(body); };
        static TestShipGame shipGame;
        static TestGameClock clock;
        clock.Run(s_time);
        return true;
    }();
    (void)once;
    return SetUpShipWorld();
}

enum Order { IDLE, FLY_TO, KILL, DOCK };
constexpr int kShips = 500;

// Where the ordered ships start: 30 to 60 km from the station, or 1.5 to
// 3 km from the freighter each is given.
enum Start { FAR_OUT, CLOSE_IN };

// The home system's orbital station with invulnerable idle freighters within
// 5 km of it, one for every ten ships, and the ships, each given the order:
// fly to a freighter, kill one, or dock at the station.
void Populate(Space& space, Order order, Start start, int ships) {
    const int targetCount = ships / 10;
    SpaceStation* station = nullptr;
    for (Body* body : space.GetBodies())
        if (body->IsType(OBJECT_SPACESTATION) && !static_cast<SpaceStation*>(body)->IsGroundStation())
            station = static_cast<SpaceStation*>(body);
    Random rng(4321);
    auto place = [&](Ship* ship, const Body* centre, double near, double far) {
        vector3d dir(rng.Double(-1, 1), rng.Double(-1, 1), rng.Double(-1, 1));
        dir = dir.Normalized();
        ship->SetFrame(station->GetFrame());
        ship->SetPosition(centre->GetPosition() + dir * rng.Double(near, far));
        space.AddBody(ship);
        return ship;
    };
    std::vector<Ship*> targets;
    for (int i = 0; i < targetCount; i++) {
        Ship* target = place(new Ship("freighter"), station, 2000, 5000);
        target->SetInvulnerable(true);
        targets.push_back(target);
    }
    for (int i = 0; i < ships; i++) {
        Ship* target = targets[size_t(i % targetCount)];
        Ship* ship = start == FAR_OUT
                         ? place(new Ship(i % 2 ? "courier" : "freighter"), station, 30000, 60000)
                         : place(new Ship(i % 2 ? "courier" : "freighter"), target, 1500, 3000);
        if (order == FLY_TO)
            ship->AIFlyTo(target);
        else if (order == KILL)
            ship->AIKill(target);
        else if (order == DOCK)
            ship->AIDock(station);
    }
}

// Steps the ships under one order for 10 s of game time, so the orders are
// measured over the same part of their flights; the goals compare each
// order with idle ships in the same places.
void StepShips(benchmark::State& state, Order order, Start start, int ships = kShips) {
    Space space(nullptr, Setup(), SystemPath(0, 0, 0, 0), 0.0);
    s_space = &space;
    Populate(space, order, start, ships);
    space.GetNearFinder().Prepare();
    for (auto _ : state) {
        s_time += 1.0 / 60;
        space.TimeStep(StepContext::AtRate(1, s_time));
        space.FinishStep();
    }
    int active = 0;
    for (Body* body : space.GetBodies())
        active += body->IsType(OBJECT_SHIP) && static_cast<Ship*>(body)->AIIsActive();
    state.counters["active_at_end"] = active;
    state.SetItemsProcessed(state.iterations() * ships);
    s_space = nullptr;
}

// Arg: the order (0 idle, 1 FlyTo, 2 Kill, 3 Dock), given far out: the
// approach.
void BM_AIShipsStep(benchmark::State& state) {
    StepShips(state, Order(state.range(0)), FAR_OUT);
}
BENCHMARK(BM_AIShipsStep)
    ->ArgName("order")
    ->DenseRange(IDLE, DOCK)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

// Arg: the order (0 idle, 2 Kill), given within gun range of the target:
// the fight itself, shots included.
void BM_AIShipsCloseStep(benchmark::State& state) {
    StepShips(state, Order(state.range(0)), CLOSE_IN);
}
BENCHMARK(BM_AIShipsCloseStep)
    ->ArgName("order")
    ->Arg(IDLE)
    ->Arg(KILL)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

// Args: the order (0 idle, 2 Kill), the number of ordered ships and where
// they start (0 far out, 1 close in). With 50 and 100 ships all that the
// step reads stays in the processor's caches, so the time between the two
// counts is what 50 more ships' orders cost without waiting on memory: the
// floor of the fleet of 500.
void BM_AIShipsInCacheStep(benchmark::State& state) {
    StepShips(state, Order(state.range(0)), Start(state.range(2)), int(state.range(1)));
}
BENCHMARK(BM_AIShipsInCacheStep)
    ->ArgNames({"order", "ships", "close"})
    ->ArgsProduct({{IDLE, KILL}, {50, 100}, {FAR_OUT, CLOSE_IN}})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

// A 60 t ship with 20 t of fuel crossing 1 km to 10 AU from rest: short
// trips search their peak speed, long ones coast.
void BM_FlightProfileSolve(benchmark::State& state) {
    const double distances[] = {1e3, 1e5, 1e7, 1e9, 1.5e12};
    size_t i = 0;
    for (auto _ : state) {
        FlightProfile profile(distances[i++ % 5], 0, 2.0e4, 1.2e6, 30, 6.0e4, 2.0e4, 0.8);
        benchmark::DoNotOptimize(profile.TotalTime());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlightProfileSolve);

} // namespace
