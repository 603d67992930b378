#pragma once

#include "ship/ShipGame.h"

// The running game (Cv::game) as the ships see it: its player as
// the listener of their sounds and its hyperspace clouds.
class GameShipServices final : public ShipGame {
public:
    const Body* Listener() const override;
    void PlaySfxFromBody(const char* name, const Body* body, float volume) override;
    Body* MakeDepartureCloud(Ship* ship, double birth, double due) override;
};
