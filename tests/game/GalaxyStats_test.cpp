#include "../galaxy/GalaxyTestSetup.h"

#include "game/views/GalaxyStats.h"

#include <gtest/gtest.h>

namespace {

// Unknown and empty names give nothing; a repeated name reports once.
TEST(GalaxyStats, NamesAreTakenOnceAndUnknownOnesIgnored) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    EXPECT_EQ(GalaxyStats::Run(galaxy, 0, 0, 0, 0, ""), "");
    EXPECT_EQ(GalaxyStats::Run(galaxy, 0, 0, 0, 0, "Nothing Here"), "");
    const std::string once = GalaxyStats::Run(galaxy, 0, 0, 0, 0, "CountSystems");
    EXPECT_NE(once.find(" systems total.\n"), std::string::npos);
    EXPECT_EQ(GalaxyStats::Run(galaxy, 0, 0, 0, 0, "CountSystems bogus CountSystems"), once);
    const std::string names = GalaxyStats::Run(galaxy, 0, 0, 0, 0, "CountSystemNames");
    EXPECT_EQ(names.rfind("Top 10 system names:\n", 0), 0u);
    EXPECT_NE(names.find("Total names: "), std::string::npos);
}

} // namespace
