// The script class "GunManager" over a real component in its pool.

#include "../support/BareDynamicBody.h"
#include "../support/LuaStateTest.h"
#include "../support/ShipBodiesEnvironment.h"
#include "../support/TestGameClock.h"
#include "../support/TestShipGame.h"
#include "bindings/LuaGunManager.h"
#include "ship/GunManager.h"
#include "world/BodyComponentDB.h"
#include "world/DynamicBody.h"

namespace {

class LuaGunManagerTest : public LuaStateTest {
protected:
    void SetUp() override {
        StartLua();
        LuaGunManager::Register(L);
        m_body = std::make_unique<BareDynamicBody>();
        m_body->AddComponent<GunManager>()->Init(m_body.get());
        Push("gm");
        ASSERT_EQ(Run(R"(
            laser = { rpm = 600, heatPerShot = 0.01, cooling = 0.2, overheat = 1,
                      projectile = { damage = 100, lifespan = 2, speed = 1000, length = 20,
                                     width = 2, color = Color(255, 0, 0) } })"),
                  "");
    }
    void TearDown() override {
        m_body.reset();
        StopLua();
    }
    void Push(const char* global) {
        BodyComponentDB::GetPoolBase("GunManager")->luaInterface->PushToLua(m_body.get());
        lua_setglobal(L, global);
    }
    GunManager* Guns() const { return m_body->GetComponent<GunManager>(); }

    TestGameClock m_clock;
    std::unique_ptr<BareDynamicBody> m_body;
};

TEST_F(LuaGunManagerTest, OneUserdataPerComponentAndInvalidAfterItGoes) {
    Push("again");
    EXPECT_EQ(Eval("rawequal(gm, again)"), "true");
    EXPECT_EQ(Eval("gm:GetNumWeapons()"), "0");
    // The body's deletion takes the component and releases the wrapper,
    // which stays a GunManager that reaches nothing.
    m_body.reset();
    const std::string error = Run("gm:GetNumWeapons()");
    EXPECT_NE(error.find("Invalid userdata accessed for function GunManager.GetNumWeapons"),
              std::string::npos)
        << error;
    EXPECT_NE(Run("gm.IsFiring(Vector2(1, 2))"), "");
}

TEST_F(LuaGunManagerTest, MountsWeaponsAndTheirRefusals) {
    ASSERT_EQ(Run(R"(
        assert(gm:AddWeaponMount("nose", "tag_gun", Vector2(10, 5)) == true)
        assert(gm:AddWeaponMount("nose", "tag_gun", Vector2(10, 5)) == false)
        assert(gm:GetWeaponIndexForHardpoint("nose") == 4294967295)
        assert(gm:MountWeapon("nose", laser) == true)
        assert(gm:MountWeapon("nose", laser) == false)
        assert(gm:MountWeapon("missing", laser) == false)
        assert(gm:IsWeaponMounted("nose") and gm:GetWeaponIndexForHardpoint("nose") == 0)
        assert(gm:RemoveWeaponMount("nose") == false)
        gm:AddWeaponMount("tail", "", Vector2(0, 0))
        local still = { rpm = 0, heatPerShot = 0, cooling = 0, overheat = 1, projectile = laser.projectile }
        assert(gm:MountWeapon("tail", still) == false)
        still.rpm = 0/0
        assert(gm:MountWeapon("tail", still) == false))"),
              "");
    const GunManager::Weapon& w = Guns()->GetWeapons().at(0);
    EXPECT_EQ(w.data.numBarrels, 1);
    EXPECT_TRUE(w.data.staggerBarrels);
    EXPECT_EQ(w.data.projectile.color.r, 255);
    EXPECT_FLOAT_EQ(Guns()->GetWeapons()[0].mount->gimbalLimit.x, std::tan(10 * 0.017453292f));

    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"gm:MountWeapon('tail', { heatPerShot = 0, cooling = 0, overheat = 1, projectile = laser.projectile "
         "})",
         "'rpm' (number expected, got nil)"},
        {"local t = {} for k, v in pairs(laser) do t[k] = v end t.numBarrels = 0 gm:MountWeapon('tail', t)",
         "'numBarrels' (1 to 255 expected)"},
        {"local t = {} for k, v in pairs(laser) do t[k] = v end t.projectile = 5 gm:MountWeapon('tail', t)",
         "table expected"},
        {"gm:MountWeapon('tail', 7)", "table expected"},
        {"local t = {} for k, v in pairs(laser) do t[k] = v end t.name = {} gm:MountWeapon('tail', t)",
         "'name' (string expected, got table)"},
        {"gm:GetGroupWeaponNames()",
         "Invalid number of arguments for function GunManager.GetGroupWeaponNames"},
        {"gm:AssignWeaponToGroup()",
         "Invalid number of arguments for function GunManager.AssignWeaponToGroup"},
        {"gm:AssignWeaponToGroup(0)",
         "Invalid number of arguments for function GunManager.AssignWeaponToGroup"},
        {"gm:AddWeaponMount('x', 'y', 5)", "Vector2"},
        {"gm:SetGroupTarget(0, Vector2(1, 1))", "engine object expected"},
    };
    for (const Case& c : cases) {
        const std::string error = Run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_EQ(Guns()->GetNumWeapons(), 1u);
}

TEST_F(LuaGunManagerTest, GroupsThroughTheScriptMethods) {
    ASSERT_EQ(Run(R"(
        for _, id in ipairs({ "a", "b", "c" }) do
            gm:AddWeaponMount(id, "", Vector2(10, 10))
            gm:MountWeapon(id, laser)
        end
        gm:AssignWeaponToGroup(1, 1)
        gm:AssignWeaponToGroup(2, 2)
        gm:RemoveGroup(0)
        gm:RemoveGroup(1)
        gm:SetGroupFiring(5, true)
        assert(gm:IsGroupFiring(5) == false and gm:IsFiring() == false)
        gm:SetGroupFiring(1, true)
        assert(gm:IsGroupFiring(1) and gm:IsFiring())
        gm:AssignWeaponToGroup(0, 300)
        gm:AssignWeaponToGroup(-1, 1))"),
              "");
    ASSERT_EQ(Guns()->GetGroups().size(), 2u);
    EXPECT_EQ(Guns()->GetWeapons()[1].group, 0);
    EXPECT_EQ(Guns()->GetWeapons()[2].group, 1);
    EXPECT_EQ(Guns()->GetWeapons()[0].group, 0);

    // A group's weapons by name in their order, "" for one without a name.
    ASSERT_EQ(Run(R"(
        gm:AddWeaponMount("d", "", Vector2(10, 10))
        local named = { name = "Pulse laser" }
        for k, v in pairs(laser) do named[k] = v end
        gm:MountWeapon("d", named)
        gm:AssignWeaponToGroup(3, 1))"),
              "");
    EXPECT_EQ(Eval("table.concat(gm:GetGroupWeaponNames(1), '|')"), "|Pulse laser");
    EXPECT_EQ(Eval("#gm:GetGroupWeaponNames(0)"), "2");
    EXPECT_EQ(Eval("#gm:GetGroupWeaponNames(7)"), "0");
    EXPECT_EQ(Guns()->GetWeapons()[3].data.name, "Pulse laser");

    // Default groups put every weapon back in group 0, indices included.
    ASSERT_EQ(Run("gm:SetupDefaultGroups()"), "");
    ASSERT_EQ(Guns()->GetGroups().size(), 1u);
    for (const GunManager::Weapon& w : Guns()->GetWeapons())
        EXPECT_EQ(w.group, 0);
    EXPECT_EQ(Guns()->GetGroups()[0].weapons.count(), 4u);
}

} // namespace
