#include "game/views/HyperspaceRoute.h"
#include "game/views/LuaHyperdrive.h"

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/LuaStateTest.h"
#include "galaxy/GeometryHelpers.h"

#include <cmath>

namespace {

// The game's scripts as the route search meets them: a player whose drive
// counts its calls, reaches `range` light years and answers the distance as
// the duration of any jump within range (no jump beyond it).
const char* const driveScript = R"(
_G.calls = 0
local drive = {}
function drive:GetMaximumRange(player)
    calls = calls + 1
    return range
end
function drive:GetDuration(player, distance, r)
    calls = calls + 1
    if special then return special end
    if distance > r then return -1 end
    return distance
end
_G.player = {}
function player:GetInstalledHyperdrive() if hasDrive then return drive end return nil end
)";

class HyperspaceRouteTest : public LuaStateTest {
protected:
    void SetUp() override {
        LuaStateTest::SetUp();
        galaxy = TestGalaxy();
        sectors = galaxy->GetSectorCache().CreateSlave();
        ASSERT_EQ(Run(driveScript), "");
    }

    void Set(const std::string& assignments) { ASSERT_EQ(Run(assignments), ""); }

    HyperspaceRoute::Result Route(const SystemPath& from, const SystemPath& to,
                                  std::vector<SystemPath>& route, HyperspaceRoute::Stats* stats = nullptr) {
        LuaHyperdrive drive(L, [](lua_State* l) { lua_getglobal(l, "player"); });
        return HyperspaceRoute::Search(*galaxy, from, to, drive, route, stats);
    }

    // Light years between two systems, from their sector records.
    float Distance(const SystemPath& a, const SystemPath& b) {
        const auto& ra = sectors->GetOrGenerate(a)->systems.at(a.systemIndex);
        const auto& rb = sectors->GetOrGenerate(b)->systems.at(b.systemIndex);
        const double dx = (ra.sx - rb.sx) * 8.0 + ra.pos.x - rb.pos.x;
        const double dy = (ra.sy - rb.sy) * 8.0 + ra.pos.y - rb.pos.y;
        const double dz = (ra.sz - rb.sz) * 8.0 + ra.pos.z - rb.pos.z;
        return float(std::sqrt(dx * dx + dy * dy + dz * dz));
    }

    // The first system whose distance from the origin (Sol by default) lies
    // in [lo, hi].
    SystemPath SystemAt(float lo, float hi, SystemPath origin = SystemPath(0, 0, 0, 0)) {
        for (int x = origin.sectorX - 8; x <= origin.sectorX + 8; ++x)
            for (int y = origin.sectorY - 8; y <= origin.sectorY + 8; ++y)
                for (int z = origin.sectorZ - 1; z <= origin.sectorZ + 1; ++z)
                    for (const auto& record : sectors->GetOrGenerate(SystemPath(x, y, z))->systems) {
                        const float d = Distance(origin, record.GetPath());
                        if (d >= lo && d <= hi)
                            return record.GetPath();
                    }
        ADD_FAILURE() << "no system between " << lo << " and " << hi << " ly";
        return sol;
    }

    double Calls() { return std::stod(Eval("calls")); }

    RefCountedPtr<Galaxy> galaxy;
    // Keeps the sectors whose records the helpers read.
    RefCountedPtr<Galaxy::SectorCache::Slave> sectors;
    const SystemPath sol{0, 0, 0, 0};
};

TEST_F(HyperspaceRouteTest, NoDriveAsksNothingElseAndLogsNothing) {
    Set("hasDrive = false range = 20");
    std::vector<SystemPath> route{SystemPath(1, 2, 3, 4)};
    EXPECT_EQ(Route(sol, SystemAt(3, 10), route), HyperspaceRoute::Result::NoDrive);
    EXPECT_EQ(route.size(), 1u);
    EXPECT_EQ(Calls(), 0);
    EXPECT_FALSE(Logged(Log::Severity::Info, "AutoRoute"));
    EXPECT_STREQ(HyperspaceRoute::ResultName(HyperspaceRoute::Result::NoDrive), "NO_DRIVE");
}

TEST_F(HyperspaceRouteTest, SameSystemIsOkayAndEmpty) {
    Set("hasDrive = true range = 20");
    std::vector<SystemPath> route;
    EXPECT_EQ(Route(sol, SystemPath(0, 0, 0, 0, 3), route), HyperspaceRoute::Result::Okay);
    EXPECT_TRUE(route.empty());
    EXPECT_TRUE(Logged(Log::Severity::Info, "SectorView::AutoRoute, nodes to search = "));
}

TEST_F(HyperspaceRouteTest, DestinationInRangeIsOneJumpWithItsBody) {
    Set("hasDrive = true range = 20");
    const SystemPath target = SystemAt(3, 12);
    for (uint32_t body : {SystemPath::Unset, 2u}) {
        std::vector<SystemPath> route;
        SystemPath to = target;
        to.bodyIndex = body;
        ASSERT_EQ(Route(sol, to, route), HyperspaceRoute::Result::Okay);
        ASSERT_EQ(route.size(), 1u);
        EXPECT_TRUE(route[0].IsSameSystem(target));
        EXPECT_EQ(route[0].bodyIndex, body);
    }
}

// Every leg within range, every stop but the last a primary star, the same
// answer every time. Sol's neighbours are few, so the route starts beyond them.
TEST_F(HyperspaceRouteTest, LongRouteIsAChainOfJumpsWithinRange) {
    Set("hasDrive = true range = 10");
    const SystemPath start = SystemAt(60, 70);
    const SystemPath target = SystemAt(40, 50, start);
    std::vector<SystemPath> route;
    HyperspaceRoute::Stats stats;
    ASSERT_EQ(Route(start, target, route, &stats), HyperspaceRoute::Result::Okay);
    ASSERT_GE(route.size(), 4u);
    EXPECT_GT(stats.nodes, route.size());
    SystemPath at = start;
    double total = 0;
    for (size_t i = 0; i < route.size(); ++i) {
        const float leg = Distance(at, route[i]);
        EXPECT_LE(leg, 10.0f) << i;
        total += leg;
        if (i + 1 < route.size()) {
            RefCountedPtr<StarSystem> system =
                galaxy->GetStarSystemCache().GetOrGenerate(route[i].SystemOnly());
            EXPECT_EQ(route[i], system->GetStars().front()->GetPath()) << i;
        }
        at = route[i];
    }
    EXPECT_TRUE(route.back().IsSameSystem(target));
    EXPECT_EQ(route.back().bodyIndex, SystemPath::Unset);
    EXPECT_GE(total, Distance(start, target));

    std::vector<SystemPath> again;
    ASSERT_EQ(Route(start, target, again), HyperspaceRoute::Result::Okay);
    EXPECT_EQ(again, route);
}

// Unreachable destinations, jumps the scripts refuse in any form, paths of no
// system and destinations beyond the searched distance.
TEST_F(HyperspaceRouteTest, NoValidRoute) {
    const SystemPath far = SystemAt(24, 30);
    struct Case {
        const char* script;
        SystemPath from, to;
    } cases[] = {
        {"hasDrive = true range = 0.5 special = nil", sol, far},
        {"hasDrive = true range = 20 special = -1", sol, far},
        {"hasDrive = true range = 20 special = 0/0", sol, far},
        {"hasDrive = true range = 20 special = math.huge", sol, far},
        {"hasDrive = true range = 20 special = nil", sol, SystemPath(0, 0, 0)},
        {"hasDrive = true range = 20 special = nil", SystemPath(0, 0, 0, 100000), far},
        {"hasDrive = true range = 20 special = nil", sol, SystemPath(70, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        Set(c.script);
        std::vector<SystemPath> route{SystemPath(1, 1, 1, 1)};
        EXPECT_EQ(Route(c.from, c.to, route), HyperspaceRoute::Result::NoValidRoute) << c.script;
        EXPECT_EQ(route, std::vector<SystemPath>{SystemPath(1, 1, 1, 1)}) << c.script;
    }
}

// The corridor's edges: a system exactly 24 ly off the line is out, and a
// sector whose centre is exactly 32 ly off it is still searched.
TEST(HyperspaceRouteCorridor, EdgesOfTheCorridor) {
    const vector3f p(0, 0, 0), q(100, 0, 0);
    EXPECT_FLOAT_EQ(DistancePointToLine(p, q, vector3f(50, 24, 0)), 24.0f);
    EXPECT_FALSE(HyperspaceRoute::InCorridor(p, q, vector3f(50, 24, 0)));
    EXPECT_TRUE(HyperspaceRoute::InCorridor(p, q, vector3f(50, 23.99f, 0)));
    EXPECT_TRUE(HyperspaceRoute::SectorNearCorridor(p, q, vector3f(50, 32, 0)));
    EXPECT_FALSE(HyperspaceRoute::SectorNearCorridor(p, q, vector3f(50, 32.01f, 0)));
}

} // namespace
