// A ship's bolt that hits after the ship that fired it is gone still tells
// scripts who fired it: the firer's label and ship type as they were when
// it fired.

#include "ShipInSpaceTest.h"
#include "world/Projectile.h"

namespace {

class ShotFiredByTest : public ShipInSpace {};

TEST_F(ShotFiredByTest, AHitAfterTheFirerIsGoneNamesIt) {
    ASSERT_EQ(luaL_dostring(L, "hits = {} Event.Register('onShipHit', function(ship, by, label, shipId) "
                               "hits[#hits + 1] = string.format('%s %s %s', tostring(by and by:exists()), "
                               "tostring(label), tostring(shipId)) end)"),
              LUA_OK)
        << lua_tostring(L, -1);
    Ship* firer = Add("courier");
    firer->SetLabel("KX-1234");
    Add("courier", vector3d(0.4, 0.3, -300));
    ProjectileData gun;
    gun.lifespan = 5;
    gun.damage = 1;
    gun.speed = 600;
    Projectile::Add(m_space.get(), firer, gun, firer->GetPosition(), vector3d(0.0), vector3d(0, 0, -600));
    m_space->KillBody(firer);
    for (int i = 0; i < 60; ++i)
        Step(1.0f / 60);
    ASSERT_EQ(luaL_dostring(L, "return table.concat(hits, '; ')"), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "nil KX-1234 courier");
}

} // namespace
