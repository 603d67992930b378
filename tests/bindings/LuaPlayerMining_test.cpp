// A mining shot's container: the world asks the running game, which asks
// the player's script method "SpawnMiningContainer" for its cargo.

#include "LuaPlayerTest.h"

#include "galaxy/StarSystem.h"
#include "world/CargoBody.h"
#include "world/ShotShared.h"

namespace {

using LuaPlayerMining = LuaPlayerScriptTest;

std::vector<CargoBody*> Containers() {
    std::vector<CargoBody*> found;
    for (Body* b : Cv::game->GetSpace()->GetBodies())
        if (b->IsType(OBJECT_CARGOBODY) && !b->IsDead())
            found.push_back(static_cast<CargoBody*>(b));
    return found;
}

} // namespace

TEST_F(LuaPlayerMining, AMiningHitGivesAContainerOfThePlayersCargo) {
    ::Player* player = Start();
    SystemBody* rock = Cv::game->GetSpace()->GetStarSystem()->GetRootBody();
    // Without the script class's method there is no cargo, so no container.
    SpawnMiningContainer(*Cv::game->GetSpace(), player->GetFrame(), rock,
                         player->GetPosition() + vector3d(0, 0, 100));
    Cv::game->GetSpace()->TimeStep(StepContext::AtRate(1, Cv::game->GetTime()));
    Cv::game->GetSpace()->FinishStep();
    EXPECT_TRUE(Containers().empty());

    ASSERT_EQ(Run("Player = require 'Player'"), "");
    SpawnMiningContainer(*Cv::game->GetSpace(), player->GetFrame(), rock,
                         player->GetPosition() + vector3d(0, 0, 100));
    Cv::game->GetSpace()->TimeStep(StepContext::AtRate(1, Cv::game->GetTime()));
    Cv::game->GetSpace()->FinishStep();
    const std::vector<CargoBody*> containers = Containers();
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0]->GetLabel(), "metal_ore");
}
