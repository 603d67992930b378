#include <gtest/gtest.h>

#include "world/BodyComponentDB.h"

namespace {

// The component pools exist for the whole test program, as in the game.
class ComponentPools : public testing::Environment {
public:
    void SetUp() override { BodyComponentDB::Init(); }
    void TearDown() override { BodyComponentDB::Uninit(); }
};

const auto* const s_pools = testing::AddGlobalTestEnvironment(new ComponentPools);

} // namespace
