#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ship/Ship.h"
#include "ship/ShipGame.h"
#include "world/HyperspaceCloud.h"

// The game as ship tests play it: a clock they set, the sound
// effects played recorded by name, departure clouds made as the game makes
// them unless a test makes its own. Registered for its lifetime.
class TestShipGame final : public ShipGame {
public:
    TestShipGame() { ShipGame::Register(this); }
    ~TestShipGame() override { ShipGame::Register(nullptr); }
    TestShipGame(const TestShipGame&) = delete;
    TestShipGame& operator=(const TestShipGame&) = delete;

    double GameTime() const override { return gameTime(); }
    const Body* Listener() const override { return listener; }
    void PlaySfxFromBody(const char* name, const Body*, float) override { sounds.push_back(name); }
    Body* MakeDepartureCloud(Ship* ship, double due) override { return makeDepartureCloud(ship, due); }

    std::function<double()> gameTime = [] { return 0.0; };
    std::function<Body*(Ship*, double)> makeDepartureCloud = [](Ship* ship, double due) -> Body* {
        return new HyperspaceCloud(ship, due, false);
    };
    const Body* listener = nullptr;
    std::vector<std::string> sounds;
};
