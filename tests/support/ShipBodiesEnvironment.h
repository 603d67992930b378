#pragma once

#include <gtest/gtest.h>

#include "ship/ShipBodies.h"

// The body component pools and restorers of saved bodies exist for the
// whole test program, as for the whole game: made before the first test and
// freed after the last. Any test program that includes this header has
// them, once.
class ShipBodiesEnvironment : public testing::Environment {
public:
    void SetUp() override { ShipBodies::Init(); }
    void TearDown() override { ShipBodies::Uninit(); }
};

inline testing::Environment* const shipBodiesEnvironment =
    testing::AddGlobalTestEnvironment(new ShipBodiesEnvironment);
