#pragma once

#include <cstdint>

// Whether the player knows a star system, and since when.
enum ExplorationState : int32_t {
    eUNEXPLORED = 0,
    eEXPLORED_BY_PLAYER = 1,
    eEXPLORED_AT_START = 2,
};
