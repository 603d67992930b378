// The weapons of data/libs/Weapons.lua on the shipped hulls: guns mounted on
// the models' gun tags, a ship destroying another with them, and the
// missile launcher's table.

#include "LuaShipTest.h"

#include "bindings/LuaGunManager.h"
#include "lua/LuaRun.h"
#include "scenegraph/MatrixTransform.h"
#include "ship/GunManager.h"
#include "ship/Missile.h"

namespace {

class LuaWeapons : public LuaShipTest {
protected:
    void SetUp() override {
        bindings.classes.push_back(LuaGunManager::Register);
        LuaShipTest::SetUp();
        ASSERT_EQ(Run("Weapons = require 'Weapons'"), "");
    }
};

TEST_F(LuaWeapons, GunsGoOnTheNoseTagsOfEveryHull) {
    for (const char* type : {"courier", "freighter"}) {
        SCOPED_TRACE(type);
        Ship* ship = Add(type);
        Global("ship", ship);
        ExpectAll({{"Weapons.FitGuns(ship, Weapons.pulse_laser)", "2"}});
        const GunManager* guns = ship->GetComponent<GunManager>();
        ASSERT_EQ(guns->GetNumWeapons(), 2u);
        for (const GunManager::Weapon& weapon : guns->GetWeapons()) {
            ASSERT_NE(weapon.mount->tag, nullptr);
            // The mount's +z is the ship's forward (-z).
            const matrix4x4f& m = weapon.mount->tag->GetGlobalTransform();
            EXPECT_NEAR(m[10], -1.0f, 1e-6);
            EXPECT_EQ(weapon.data.type, 0);
            EXPECT_EQ(weapon.data.rpm, 120);
        }
        ExpectAll({{"ship:GetComponent('GunManager'):UnmountWeapon('gun_left')", ""},
                   {"ship:GetComponent('GunManager'):MountWeapon('gun_left', Weapons.beam_laser)", "true"}});
        EXPECT_EQ(guns->GetWeapons().back().data.type, 1); // a beam
    }
    // The launcher's table describes a missile that can be launched.
    MissileDef def;
    def.shipType = Eval("Weapons.missile_launcher.shipType");
    def.fuzeRadius = std::stof(Eval("Weapons.missile_launcher.fuzeRadius"));
    def.warheadSize = std::stof(Eval("Weapons.missile_launcher.warheadSize"));
    def.effectiveRadius = std::stof(Eval("Weapons.missile_launcher.effectiveRadius"));
    def.chargeEffectiveness = std::stof(Eval("Weapons.missile_launcher.chargeEffectiveness"));
    def.ecmResist = std::stof(Eval("Weapons.missile_launcher.ecmResist"));
    EXPECT_EQ(Missile::CheckDefinition(def), nullptr);
}

TEST_F(LuaWeapons, ANewGamesGunsAreALaserAheadAndAStowedMinerThatRefittingReplaces) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    const GunManager* guns = ship->GetComponent<GunManager>();
    ExpectAll({{"Weapons.FitStartingGuns(ship)", "2"}});
    ASSERT_EQ(guns->GetNumWeapons(), 2u);
    // Group 0 fires ahead: the pulse laser; the miner waits in group 2.
    const GunManager::Weapon& laser = guns->GetWeapons()[0];
    const GunManager::Weapon& miner = guns->GetWeapons()[1];
    EXPECT_EQ(laser.group, 0);
    EXPECT_FALSE(laser.data.projectile.mining);
    EXPECT_EQ(miner.group, 2);
    EXPECT_TRUE(miner.data.projectile.mining);
    EXPECT_EQ(miner.data.type, 0); // a bolt: a beam mines only from below the surface
    EXPECT_TRUE(guns->GetGroups()[0].fireWithoutTargeting);
    // Fitting guns over them replaces both, all in group 0 again.
    ExpectAll({{"Weapons.FitGuns(ship, Weapons.beam_laser)", "2"}});
    ASSERT_EQ(guns->GetNumWeapons(), 2u);
    ASSERT_EQ(guns->GetGroups().size(), 1u);
    for (const GunManager::Weapon& weapon : guns->GetWeapons())
        EXPECT_EQ(weapon.data.type, 1);
    EXPECT_TRUE(guns->GetGroups()[0].fireWithoutTargeting);
}

// A mod holds the module's weapon tables as read-only views: the engine's
// functions read them as they read the tables themselves, and no change
// reaches them.
TEST_F(LuaWeapons, AModFitsAndLaunchesTheModulesWeaponsAndChangesNone) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    const auto mod = [this](const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        if (Lua::LoadChunk(L, code.data(), code.size(), "mod.lua", false) != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    };
    EXPECT_EQ(
        mod("assert(type(Weapons) == 'userdata') assert(Weapons.FitGuns(ship, Weapons.pulse_laser) == 2)"),
        "");
    ASSERT_EQ(mod("local guns = ship:GetComponent('GunManager') guns:UnmountWeapon('gun_left') "
                  "assert(guns:MountWeapon('gun_left', Weapons.beam_laser))"),
              "");
    EXPECT_EQ(ship->GetComponent<GunManager>()->GetWeapons().back().data.type, 1); // a beam
    EXPECT_EQ(mod("assert(ship:SpawnMissile(Weapons.missile_launcher))"), "");
    const std::string damage = Eval("Weapons.pulse_laser.projectile.damage");
    EXPECT_NE(mod("Weapons.pulse_laser.projectile.damage = 0")
                  .find("attempt to change shared table 'Weapons.pulse_laser.projectile'"),
              std::string::npos);
    EXPECT_EQ(Eval("Weapons.pulse_laser.projectile.damage"), damage);
}

// A mod's copy of a gun with a number the gun manager refuses: FitGuns
// refuses it at the mod's line, and the ship keeps the guns it had.
TEST_F(LuaWeapons, AModsGunOfBadNumbersIsRefusedAtItsLineAndTheShipKeepsItsGuns) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    ASSERT_EQ(Eval("Weapons.FitStartingGuns(ship)"), "2");
    for (const char* damage : {"0/0", "-1e30"}) {
        const std::string code = std::string("local gun, shot = {}, {}\n"
                                             "for k, v in pairs(Weapons.pulse_laser) do gun[k] = v end\n"
                                             "for k, v in pairs(gun.projectile) do shot[k] = v end\n"
                                             "shot.damage, gun.projectile = ") +
                                 damage + ", shot\nWeapons.FitGuns(ship, gun)\n";
        const int top = lua_gettop(L);
        ASSERT_EQ(Lua::LoadChunk(L, code.data(), code.size(), "mod.lua", false), LUA_OK);
        ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
        const std::string error = lua_tostring(L, -1);
        lua_settop(L, top);
        EXPECT_EQ(error.rfind("mod.lua:5: bad argument #2 to 'FitGuns' (bad weapon field 'damage' (a finite "
                              "number of at least 0 expected, got ",
                              0),
                  0u)
            << error;
        const GunManager* guns = ship->GetComponent<GunManager>();
        ASSERT_EQ(guns->GetNumWeapons(), 2u);
        EXPECT_EQ(guns->GetWeapons()[0].data.projectile.damage, 1000);
        EXPECT_TRUE(guns->GetWeapons()[1].data.projectile.mining);
    }
}

TEST_F(LuaWeapons, AShipWithPulseLasersDestroysAnother) {
    ASSERT_EQ(Run("record('onShipDestroyed') record('onAICompleted')"), "");
    // Far out in the home system, away from its star and planets.
    const vector3d out(0, 5e11, 0);
    Ship* attacker = Add("courier", out);
    Ship* target = Add("courier", out + vector3d(0, 0, -1500));
    attacker->SetLabel("Attacker");
    target->SetLabel("Target");
    Global("attacker", attacker);
    ASSERT_EQ(Eval("Weapons.FitGuns(attacker, Weapons.pulse_laser)"), "2");
    attacker->AIKill(target);
    int steps = 0;
    while (Seen().size() < 2 && steps < 60 * 120) {
        Step(1.0f / 60);
        ++steps;
    }
    const std::vector<std::string> seen = Seen();
    ASSERT_EQ(seen.size(), 2u) << steps;
    EXPECT_EQ(seen[0].rfind("onShipDestroyed Target ", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1], "onAICompleted Attacker NONE");
    EXPECT_FALSE(attacker->GetComponent<GunManager>()->IsFiring());
    EXPECT_GT(steps, 60) << seen[0];
}

} // namespace
