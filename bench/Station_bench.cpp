// The bays of a busy orbital station per physics step: ships held on their
// pads and ships carried out of their bays, placed as the station turns.

#include <benchmark/benchmark.h>

#include "../tests/support/TestShipGame.h"
#include "../tests/support/TestWorldGame.h"
#include "ShipWorldSetup.h"

#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "world/Space.h"

namespace {

TestWorldGame s_world;
Space* s_space = nullptr;

// The shared engine set-up with the station types and the game's
// interfaces answered by this benchmark's Space.
RefCountedPtr<Galaxy> Setup() {
    static const bool once = [] {
        SetUpShipWorld();
        SpaceStation::Init();
        s_world.currentSpace = [] { return s_space; };
        s_world.makeStation = [](SystemBody* body) -> Body* { return SpaceStation::MakeFor(body); };
        static TestShipGame shipGame;
        return true;
    }();
    (void)once;
    return SetUpShipWorld();
}

// The home system's orbital station with a ship in each of its four bays:
// two held on their pads, two being carried out through their ports. Each
// iteration is one step of the station's bay work (the stage machine, the
// doors, the bay lights, the spin and the placement of all four ships);
// the stages are held where they are so every step does the same work.
void BM_BusyStationBays(benchmark::State& state) {
    Space space(nullptr, Setup(), SystemPath(0, 0, 0, 0), 0.0);
    s_space = &space;
    SpaceStation* station = nullptr;
    for (Body* body : space.GetBodies())
        if (body->IsType(OBJECT_SPACESTATION) && !static_cast<SpaceStation*>(body)->IsGroundStation())
            station = static_cast<SpaceStation*>(body);
    std::vector<Ship*> ships;
    for (int bay = 0; bay < 4; bay++) {
        auto* ship = new Ship(bay % 2 ? "courier" : "freighter");
        ship->SetFrame(station->GetFrame());
        space.AddBody(ship);
        ship->SetDockedWith(station, bay);
        ships.push_back(ship);
    }
    ships[0]->Undock();
    ships[2]->Undock();
    for (auto _ : state) {
        station->StaticUpdate(StepContext{});
        station->TimeStepUpdate(StepContext::AtRate(1));
    }
    benchmark::DoNotOptimize(ships[1]->GetPosition());
    state.SetItemsProcessed(state.iterations() * 4);
    s_space = nullptr;
}
BENCHMARK(BM_BusyStationBays)->Unit(benchmark::kMicrosecond);

} // namespace
