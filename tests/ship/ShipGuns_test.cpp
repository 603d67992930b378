// A ship of the shipped data firing its guns at another through the ship's
// own static update in a real Space.

#include "ShipTest.h"
#include "SpaceShots.h"

#include <vector>

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/SteppedSpace.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "ship/GunManager.h"
#include "world/Space.h"

namespace {

class ShipGunsTest : public ShipTest, protected SteppedSpace {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), nullptr);
        m_worldGame->currentSpace = [this] { return m_space.get(); };
        m_clock->Run(m_time);
    }
    void TearDown() override {
        m_space.reset();
        ShipTest::TearDown();
    }
    Ship* Add(const char* type, const vector3d& pos) { return AddToRoot(new TestShip(type), pos); }
};

TEST_F(ShipGunsTest, AShipStepsItsGunsAndFiresAtItsTarget) {
    Ship* attacker = Add("courier", vector3d(0, 0, 0));
    attacker->SetController(new ManualController());
    Ship* target = Add("freighter", vector3d(0, 0, 2000));
    Ship* unarmed = Add("courier", vector3d(5000, 0, 0));
    GunManager* guns = attacker->AddComponent<GunManager>();
    guns->Init(attacker);
    GunManager::WeaponData laser;
    laser.rpm = 60;
    laser.overheat = 1;
    laser.projectile.speed = 1000;
    laser.projectile.lifespan = 5;
    ASSERT_TRUE(guns->AddWeaponMount("nose", "no_such_tag", vector2f(10, 10)));
    ASSERT_TRUE(guns->MountWeapon("nose", laser));
    guns->SetGroupTarget(0, target);
    guns->SetGroupFiring(0, true);

    Step(1.0f / 60);
    ASSERT_EQ(ShotsIn(*m_space).size(), 1u);
    EXPECT_EQ(ShotsIn(*m_space)[0]->GetParent(), attacker);
    EXPECT_GT(FlightVelocity(ShotsIn(*m_space)[0]).z, 999.0); // along +z of a ship that has not turned
    EXPECT_TRUE(attacker->GetGuns()->IsFiring());
    EXPECT_FALSE(unarmed->GetGuns()->IsFiring());

    // The target leaves: the group forgets it and the weapon holds fire.
    m_space->KillBody(target);
    Step(1.0f / 60);
    m_time += 2;
    Step(1.0f / 60);
    EXPECT_EQ(guns->GetGroupTarget(0), nullptr);
    EXPECT_EQ(ShotsIn(*m_space).size(), 1u);
}

} // namespace
