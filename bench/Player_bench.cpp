// The player's controller step beside an AI ship's FlyTo step, and the
// player's radar over a thousand ships beside the near-finder query it
// makes.

#include <benchmark/benchmark.h>

#include "../tests/support/TestGameClock.h"
#include "../tests/support/TestPlayerGame.h"
#include "../tests/support/TestShipGame.h"
#include "../tests/support/TestWorldGame.h"
#include "ShipWorldSetup.h"

#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "core/Random.h"
#include "ship/Player.h"
#include "ship/PlayerShipController.h"
#include "ship/Sensors.h"
#include "ship/ShipController.h"
#include "world/Space.h"

namespace {

double s_time = 0;
TestWorldGame s_world;
Space* s_space = nullptr;
IniConfig s_inputConfig;

// The shared engine set-up, with the game's interfaces answered by this
// benchmark's Space and clock and an input manager with the flight controls.
RefCountedPtr<Galaxy> Setup() {
    static const bool once = [] {
        SetUpShipWorld();
        s_world.currentSpace = [] { return s_space; };
        static TestShipGame shipGame;
        static TestPlayerGame playerGame;
        static TestGameClock clock;
        clock.Run(s_time);
        Cv::input = new Input::Manager(&s_inputConfig, nullptr);
        PlayerShipController::RegisterInputBindings(Cv::input);
        return true;
    }();
    (void)once;
    return SetUpShipWorld();
}

Ship* Place(Space& space, Ship* ship, const vector3d& pos) {
    ship->SetFrame(space.GetRootFrame());
    ship->SetPosition(pos);
    space.AddBody(ship);
    return ship;
}

// The player's step with forward thrust and a yaw held: manual flight (0)
// or cruise control (1), the thruster arithmetic included.
void BM_PlayerControllerStep(benchmark::State& state) {
    Space space(nullptr, Setup(), nullptr);
    s_space = &space;
    auto* player = static_cast<Player*>(Place(space, new Player("courier"), vector3d(0.0)));
    Cv::input->NewFrame(); // the controller's frame starts listening
    Cv::input->GetAxisBinding("BindAxisThrustForward")->value = 1.0f;
    Cv::input->GetAxisBinding("BindAxisYaw")->value = 0.5f;
    PlayerShipController* c = player->GetPlayerController();
    if (state.range(0) == 1)
        c->SetFlightControlState(ShipControllerFlightControlState::CONTROL_FIXSPEED);
    for (auto _ : state)
        c->StaticUpdate(StepContext::AtRate(1));
    Cv::input->GetAxisBinding("BindAxisThrustForward")->value = 0.0f;
    Cv::input->GetAxisBinding("BindAxisYaw")->value = 0.0f;
    state.SetItemsProcessed(state.iterations());
    s_space = nullptr;
}
BENCHMARK(BM_PlayerControllerStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An AI ship's step flying to a ship 1000 km away.
void BM_AIFlyToStep(benchmark::State& state) {
    Space space(nullptr, Setup(), nullptr);
    s_space = &space;
    Ship* target = Place(space, new Ship("freighter"), vector3d(0, 0, -1e6));
    Ship* ship = Place(space, new Ship("courier"), vector3d(0.0));
    ship->AIFlyTo(target);
    for (auto _ : state)
        ship->GetController()->StaticUpdate(StepContext::AtRate(1));
    state.SetItemsProcessed(state.iterations());
    s_space = nullptr;
}
BENCHMARK(BM_AIFlyToStep)->Unit(benchmark::kMicrosecond);

// The player's radar among 1000 ships within 100 km (every one a contact).
void PopulateRadar(Space& space) {
    Random rng(1234);
    for (int i = 0; i < 1000; i++)
        Place(space, new Ship(i % 2 ? "courier" : "freighter"),
              vector3d(rng.Double(-5e4, 5e4), rng.Double(-5e4, 5e4), rng.Double(-5e4, 5e4)));
}

void BM_SensorsUpdate(benchmark::State& state) {
    Space space(nullptr, Setup(), nullptr);
    s_space = &space;
    auto* player = static_cast<Player*>(Place(space, new Player("courier"), vector3d(0.0)));
    PopulateRadar(space);
    space.GetNearFinder().Prepare();
    const StepContext step{1.0f / 60, 0.0, 1.0, &space};
    player->GetSensors().Update(step);
    for (auto _ : state)
        player->GetSensors().Update(step);
    state.counters["contacts"] = double(player->GetSensors().GetContacts().size());
    s_space = nullptr;
}
BENCHMARK(BM_SensorsUpdate)->Unit(benchmark::kMicrosecond);

void BM_NearFinderQuery(benchmark::State& state) {
    Space space(nullptr, Setup(), nullptr);
    s_space = &space;
    Ship* player = Place(space, new Player("courier"), vector3d(0.0));
    PopulateRadar(space);
    space.GetNearFinder().Prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(space.GetNearFinder().GetBodiesMaybeNear(player, 100000).size());
    s_space = nullptr;
}
BENCHMARK(BM_NearFinderQuery)->Unit(benchmark::kMicrosecond);

} // namespace
