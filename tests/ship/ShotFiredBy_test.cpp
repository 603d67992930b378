// A ship's bolt or missile that hits after the ship that fired it is gone
// still tells scripts who fired it: the firer's label and ship type as they
// were when it fired.

#include "ShipInSpaceTest.h"
#include "ship/Missile.h"
#include "world/Projectile.h"

#include <functional>

namespace {

class ShotFiredByTest : public ShipInSpace {};

TEST_F(ShotFiredByTest, AHitAfterTheFirerIsGoneNamesIt) {
    ASSERT_EQ(luaL_dostring(L, "hits = {} Event.Register('onShipHit', function(ship, by, label, shipId) "
                               "hits[#hits + 1] = string.format('%s %s %s', tostring(by and by:exists()), "
                               "tostring(label), tostring(shipId)) end)"),
              LUA_OK)
        << lua_tostring(L, -1);
    // Each fires from the firer at the origin of its own stretch of space at
    // a target 300 m ahead.
    const std::vector<std::pair<const char*, std::function<void(Ship*)>>> shots = {
        {"a bolt",
         [this](Ship* firer) {
             ProjectileData gun;
             gun.lifespan = 5;
             gun.damage = 1;
             gun.speed = 600;
             Projectile::Add(m_space.get(), firer, gun, firer->GetPosition(), vector3d(0.0),
                             vector3d(0, 0, -600));
         }},
        // Unarmed beside the target: the loss of its owner sets it off.
        {"a missile",
         [this](Ship* firer) {
             auto* missile = new Missile(firer, MissileDef{"missile_guided"});
             missile->SetFrame(m_space->GetRootFrame());
             missile->SetPosition(firer->GetPosition() + vector3d(0, 60, -300));
             m_space->AddBody(missile);
         }},
    };
    double x = 0;
    for (const auto& [what, fire] : shots) {
        SCOPED_TRACE(what);
        x += 100000;
        Ship* firer = Add("courier", vector3d(x, 0, 0));
        firer->SetLabel("KX-1234");
        Ship* target = Add("courier", vector3d(x + 0.4, 0.3, -300));
        fire(firer);
        m_space->KillBody(firer);
        for (int i = 0; i < 60; ++i)
            Step(1.0f / 60);
        ASSERT_EQ(luaL_dostring(L, "local text = table.concat(hits, '; ') hits = {} return text"), LUA_OK);
        EXPECT_STREQ(lua_tostring(L, -1), "nil KX-1234 courier");
        m_space->KillBody(target);
        Step(1.0f / 60);
    }
}

} // namespace
