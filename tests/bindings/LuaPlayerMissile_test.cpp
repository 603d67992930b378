// The player's missiles: the secondary fire key launches the first missile
// of the ship's stock at the combat target, which the script arms once the
// missile is clear of the ship.

#include "LuaPlayerTest.h"

#include <string>
#include <utility>
#include <vector>

#include "../app/InputTestSupport.h"
#include "bindings/LuaMissile.h"
#include "lua/LuaEvent.h"
#include "lua/LuaRun.h"
#include "ship/AICmdKamikaze.h"
#include "ship/Missile.h"

namespace {

class LuaPlayerMissiles : public LuaPlayerScriptTest {
protected:
    void SetUp() override {
        LuaPlayerScriptTest::SetUp();
        LuaMissile::Register(L);
        ASSERT_EQ(
            Run("Player = require 'Player' hits = {} "
                "Event.Register('onShipHit', function(ship, by) hits[#hits + 1] = ship:GetLabel() end)"),
            "");
    }
    std::vector<Missile*> Missiles() {
        std::vector<Missile*> found;
        for (Body* b : Cv::game->GetSpace()->GetBodies())
            if (b->IsType(OBJECT_MISSILE) && !b->IsDead())
                found.push_back(static_cast<Missile*>(b));
        return found;
    }
    void PressFire() {
        m_controls.Input({InputTest::KeyEvent(SDLK_m, true), InputTest::KeyEvent(SDLK_m, false)});
    }
    void Step() {
        Cv::game->TimeStep(1.0f / 60);
        LuaEvent::Emit();
    }
};

} // namespace

TEST_F(LuaPlayerMissiles, TheFireKeyLaunchesFromTheStockArmsAndHits) {
    ::Player* player = Start();
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
    ASSERT_EQ(Run("enemy = Space.SpawnShipNear('freighter', player, 3, 3) enemy:SetLabel('Enemy')"), "");
    // Without missiles, or without a target, the key launches nothing.
    ASSERT_EQ(Run("player:SetCombatTarget(enemy)"), "");
    PressFire();
    EXPECT_TRUE(Missiles().empty());
    ASSERT_EQ(Run("Player.StockMissiles(player, 'missile_launcher', 2) player:SetCombatTarget(nil)"), "");
    PressFire();
    EXPECT_TRUE(Missiles().empty());
    EXPECT_EQ(Eval("Player.StockMissiles(player, 'pulse_laser', 1)").rfind("error: ", 0), 0u);

    ASSERT_EQ(Run("player:SetCombatTarget(enemy)"), "");
    PressFire();
    ASSERT_EQ(Missiles().size(), 1u);
    Missile* missile = Missiles().front();
    EXPECT_EQ(Eval("#player:GetComponent('missiles')"), "1");
    EXPECT_EQ(missile->GetOwner(), player);
    ASSERT_NE(missile->GetGuidance(), nullptr);
    ASSERT_EQ(missile->GetGuidance()->GetType(), ShipAICmdName::CMD_KAMIKAZE);
    // The second missile empties the stock; a third press has none left.
    PressFire();
    EXPECT_EQ(Missiles().size(), 2u);
    EXPECT_EQ(Eval("#player:GetComponent('missiles')"), "0");
    PressFire();
    EXPECT_EQ(Missiles().size(), 2u);

    // Unarmed for the first two seconds, then armed; then it hits.
    for (int i = 0; i < 115; ++i)
        Step();
    EXPECT_FALSE(missile->IsArmed());
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_TRUE(missile->IsArmed());
    for (int i = 0; i < 60 * 120 && Eval("#hits") == "0"; ++i)
        Step();
    EXPECT_EQ(Eval("hits[1]"), "Enemy");
}

// The stock is a component any script may set: the key passes over what is
// no missile's name in it and fires the missile after.
TEST_F(LuaPlayerMissiles, TheKeyPassesOverWhatIsNoMissileInTheStock) {
    ::Player* player = Start();
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
    ASSERT_EQ(Run("enemy = Space.SpawnShipNear('freighter', player, 3, 3) player:SetCombatTarget(enemy)"),
              "");
    ASSERT_EQ(Run("player:SetComponent('missiles', {42, 'pulse_laser', {}, 'missile_launcher'})"), "");
    static std::vector<std::string> fatal;
    Lua::SetFatalHandler([](const std::string& message) { fatal.push_back(message); });
    PressFire();
    Lua::SetFatalHandler(nullptr);
    EXPECT_TRUE(fatal.empty()) << fatal.front();
    EXPECT_EQ(Missiles().size(), 1u);
    EXPECT_EQ(Eval("#player:GetComponent('missiles')"), "3");
}

// The stock takes a whole count of missiles: any other count is the calling
// script's argument error and adds none.
TEST_F(LuaPlayerMissiles, TheStockTakesAWholeCountOnly) {
    Start();
    ASSERT_EQ(Run("Player.StockMissiles(player, 'missile_launcher', 2)"), "");
    const std::pair<const char*, const char*> cases[] = {
        {"2.5", "integer expected, got number"},
        {"0/0", "integer expected, got number"},
        {"'2'", "integer expected, got string"},
        {"nil", "integer expected, got nil"},
    };
    for (const auto& [count, error] : cases) {
        EXPECT_EQ(Run(std::string("Player.StockMissiles(player, 'missile_launcher', ") + count + ")"),
                  std::string("bad argument #3 to 'StockMissiles' (") + error + ")")
            << count;
        EXPECT_EQ(Eval("#player:GetComponent('missiles')"), "2") << count;
    }
}
