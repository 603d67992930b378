// Ships stepped in a Space beside bare dynamic bodies, ship saves and loads,
// and the end of a Space full of ships.

#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/support/TestGameClock.h"
#include "../tests/support/TestShipGame.h"
#include "../tests/support/TestWorldGame.h"
#include "ShipWorldSetup.h"

#include "core/Random.h"
#include "core/StepContext.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipController.h"
#include "world/Space.h"

namespace {

class FreeBody : public DynamicBody {
public:
    FreeBody() = default;
    // With a ship's model: its collision geom moves with it in the frame's
    // collision space, as a ship's does.
    explicit FreeBody(const char* model) { SetModel(model); }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

double s_time = 0;
TestWorldGame s_world;
Space* s_space = nullptr;

// The shared engine set-up, with the game's interfaces answered by this
// benchmark's Space and clock.
RefCountedPtr<Galaxy> Setup() {
    static const bool once = [] {
        SetUpShipWorld();
        s_world.currentSpace = [] { return s_space; };
        static TestShipGame shipGame;
        static TestGameClock clock;
        clock.Run(s_time);
        return true;
    }();
    (void)once;
    return SetUpShipWorld();
}

// Keeps the thrust the benchmark set, as the player's controls would.
class HeldThrust : public ShipController {
public:
    void StaticUpdate(const StepContext&) override {}
};

// n ships under thrust with radar (alert scans) and n bare bodies, spread
// over 200 km; the bare bodies with a ship's collision geom when `geoms`.
void Populate(Space& space, int ships, int bodies, bool geoms) {
    Random rng(1234);
    auto place = [&](Body* b) {
        b->SetFrame(space.GetRootFrame());
        b->SetPosition(vector3d(rng.Double(-1e5, 1e5), rng.Double(-1e5, 1e5), rng.Double(-1e5, 1e5)));
        b->SetVelocity(vector3d(rng.Double(-10, 10), 0, 0));
        space.AddBody(b);
    };
    for (int i = 0; i < ships; i++) {
        auto* ship = new Ship(i % 2 ? "courier" : "freighter");
        ship->properties.Set("radar_cap", 1.0);
        ship->UpdateEquipStats();
        ship->SetController(new HeldThrust());
        place(ship);
        ship->GetPropulsion()->SetLinThrusterState(vector3d(0.1, 0, -0.2));
        ship->GetPropulsion()->SetAngThrusterState(vector3d(0, 0.05, 0));
    }
    for (int i = 0; i < bodies; i++)
        place(geoms ? new FreeBody(i % 2 ? "courier" : "freighter") : new FreeBody);
}

// Args: ships, and whether the bare bodies carry collision geoms; always
// 1000 bare bodies beside the ships. The ships' cost per body is (time with
// ships - time without) / ships; a bare body's is the time without / 1000.
// With geoms a bare body pays what any body with a model pays in a frame's
// collision space (its geom moved, the moving tree rebuilt over it, its pairs
// sought), so the ratio shows what a ship adds to a body of its shape.
void BM_ShipsBesideBareBodies(benchmark::State& state) {
    Space space(nullptr, Setup(), nullptr);
    s_space = &space;
    Populate(space, int(state.range(0)), 1000, state.range(1) != 0);
    for (auto _ : state) {
        s_time += 1.0 / 60;
        space.TimeStep(StepContext::AtRate(1, s_time));
        space.FinishStep();
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1000));
    s_space = nullptr;
}
BENCHMARK(BM_ShipsBesideBareBodies)
    ->ArgNames({"ships", "geoms"})
    ->ArgsProduct({{0, 1000, 3000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The end of a game with that many ships: the Space deletes every body,
// each leaving while the others are still there.
void BM_SpaceEndsWithShips(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto space = std::make_unique<Space>(nullptr, Setup(), nullptr);
        s_space = space.get();
        Populate(*space, int(state.range(0)), 0, false);
        state.ResumeTiming();
        space.reset();
        s_space = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpaceEndsWithShips)
    ->ArgName("ships")
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_ShipSave(benchmark::State& state) {
    Setup();
    Ship ship("freighter");
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::object();
        ship.SaveToJson(j, nullptr);
        benchmark::DoNotOptimize(j);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShipSave)->Unit(benchmark::kMicrosecond);

void BM_ShipLoad(benchmark::State& state) {
    Setup();
    Ship ship("freighter");
    nlohmann::json j = nlohmann::json::object();
    ship.SaveToJson(j, nullptr);
    for (auto _ : state) {
        Ship loaded(j, nullptr);
        benchmark::DoNotOptimize(loaded.GetMass());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShipLoad)->Unit(benchmark::kMicrosecond);

} // namespace
