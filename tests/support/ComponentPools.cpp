#include <gtest/gtest.h>

#include "world/BodyComponentDB.h"

namespace {

// The component pools exist for the whole test program, as in the game; the
// test programs whose fixtures do not make their own link this in.
class ComponentPools : public testing::Environment {
public:
    void SetUp() override { BodyComponentDB::Init(); }
    void TearDown() override { BodyComponentDB::Uninit(); }
};

const auto* const s_pools = testing::AddGlobalTestEnvironment(new ComponentPools);

} // namespace
