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

// Sol alone fills sector (0, 0, 0). Its planets with surface ports, from
// data/systems/00_sol.lua as mass / radius^2 in Earth units: Earth 1 / 1^2
// (five ports, listed once), Mars 0.107 / 0.532^2 = 0.378, the Moon
// 0.0123 / (1737.4 / 6371)^2 = 0.165. A cube without such planets gives the
// total alone.
TEST(GalaxyStats, PlanetsGravityOfSolAndOfACubeWithoutPorts) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    const std::string sol = GalaxyStats::Run(galaxy, 0, 0, 0, 0, "PlanetsGravity");
    EXPECT_EQ(sol.rfind("Total number of planets with star ports: 3\n", 0), 0u) << sol;
    for (const char* line :
         {"\n0.100g .. 0.200g: 33.333% (1 planets)", "\n0.300g .. 0.400g: 33.333% (1 planets)",
          "\nTop 1 planets with max gravity:\n1. Earth : 1.000g (Sol 0, 0, 0)\n",
          "\nBottom 1 planets with min gravity:\n3. Moon : 0.165g (Sol 0, 0, 0)\n"})
        EXPECT_NE(sol.find(line), std::string::npos) << line << "\nin\n" << sol;
    EXPECT_EQ(GalaxyStats::Run(galaxy, 30, 30, 30, 0, "PlanetsGravity"),
              "Total number of planets with star ports: 0\n");
}

} // namespace
