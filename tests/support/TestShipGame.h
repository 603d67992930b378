#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ship/Ship.h"
#include "ship/ShipGame.h"
#include "world/HyperspaceCloud.h"

// The game as ship tests play it: the sound
// effects played recorded by name, departure clouds made as the game makes
// them unless a test makes its own. Registered for its lifetime.
class TestShipGame final : public ShipGame {
public:
    TestShipGame() { ShipGame::Register(this); }
    ~TestShipGame() override { ShipGame::Register(nullptr); }
    TestShipGame(const TestShipGame&) = delete;
    TestShipGame& operator=(const TestShipGame&) = delete;

    const Body* Listener() const override { return listener; }
    void PlaySfxFromBody(const char* name, const Body*, float) override { sounds.push_back(name); }
    Body* MakeDepartureCloud(Ship* ship, double birth, double due) override {
        return makeDepartureCloud(ship, birth, due);
    }

    std::function<Body*(Ship*, double, double)> makeDepartureCloud = [](Ship* ship, double birth,
                                                                        double due) -> Body* {
        return new HyperspaceCloud(ship, birth, due, false);
    };
    const Body* listener = nullptr;
    std::vector<std::string> sounds;
};
