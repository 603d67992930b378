// Attacks stepped beside an orbital station, pinned bit for bit: the
// steering's arithmetic, its order and its draws are fixed, so a step that
// works any of them out differently shows here. The expected values were
// recorded from a run of the steering as it stood and are written exactly.

#include "StationTest.h"

#include <vector>

#include "core/Random.h"
#include "ship/AICommand.h"

namespace {

class AIAttackRun : public StationTest {};

TEST_F(AIAttackRun, StepsExactlyAsRecorded) {
    SpaceStation* station = StationOfType("orbital_hub");
    ASSERT_NE(station, nullptr);
    Cv::rng.seed(4321);
    StationShip* target = AddShip("freighter", station, vector3d(3000, -1000, 2000));
    target->SetInvulnerable(true);
    target->SetVelocity(station->GetVelocityRelTo(target->GetFrame()) + vector3d(5, 0, -3));
    // Far out, where a flight closes in; on the way in at 800 m/s, where the
    // flight hands over to the fight inside 16 km; and close in with a gun,
    // which leads, dodges and fires.
    struct Start {
        const char* type;
        vector3d offset, velocity;
        bool gun;
    } starts[] = {{"courier", {-20000, 25000, 3000}, {0, 0, 0}, false},
                  {"freighter", {3000, -1000, 20000}, {0, 0, -800}, true},
                  {"courier", {1500, 500, 3500}, {20, -10, 0}, true}};
    std::vector<StationShip*> attackers;
    for (const Start& s : starts) {
        StationShip* ship = AddShip(s.type, station, s.offset);
        ship->SetVelocity(target->GetVelocity() + station->GetOrient() * s.velocity);
        if (s.gun) {
            ASSERT_NE(MountLaser(ship), nullptr);
        }
        ship->AIKill(target);
        attackers.push_back(ship);
    }
    for (int i = 0; i < 600; ++i)
        Step(1.0f / 60);

    // The first still flies in, the others fight.
    EXPECT_NE(attackers[0]->GetAICommand()->GetChild(), nullptr);
    EXPECT_EQ(attackers[1]->GetAICommand()->GetChild(), nullptr);
    EXPECT_EQ(attackers[2]->GetAICommand()->GetChild(), nullptr);
    struct Motion {
        vector3d position, velocity, angVelocity;
    } const recorded[] = {
        {{0x1.984467ac1686dp+21, 0x1.74c27893cdd11p+14, 0x1.bb39182c9b3eap+22},
         {0x1.9f13cb25d895fp+12, -0x1.e110470953416p+7, -0x1.6fb0e25c46cb2p+11},
         {0x1.09fc49a242571p-7, 0x1.e0c25b83e5706p-8, -0x1.efaadf5439a09p-9}},
        {{0x1.c82a0cccbdc48p+11, -0x1.9a6b066cbc475p+10, 0x1.84c2c4f1499a2p+13},
         {0x1.75b30e43d3c9cp+6, -0x1.d398c1d00d5ebp+6, -0x1.d2e97e2e94286p+9},
         {-0x1.601dcee2b28cp-12, 0x1.ef713ff86eecap-5, 0x1.bcb8073b5785ap-8}},
        {{0x1.26be39e0ee0eep+11, -0x1.6fc84c141ca0ap+7, 0x1.3740877bc7fbap+11},
         {0x1.d959c285584bbp+6, -0x1.7c2a6cf0a2dc6p+6, -0x1.82a2063601844p+6},
         {-0x1.84eaa358d102dp-8, 0x1.2f155910616ap-4, -0x1.257212d273a4fp-3}},
    };
    for (size_t i = 0; i < attackers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(attackers[i]->GetPosition(), recorded[i].position);
        EXPECT_EQ(attackers[i]->GetVelocity(), recorded[i].velocity);
        EXPECT_EQ(attackers[i]->GetAngVelocity(), recorded[i].angVelocity);
    }
    // The same draws, and as many bodies, shots in flight included.
    EXPECT_EQ(Cv::rng.Int32(), 3163612062u);
    EXPECT_EQ(m_space->GetNumBodies(), 16u);
}

} // namespace
