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

// Gives each test one GunManager on a body of its own, reached from scripts as gm and from C++
// through Guns(). The tests copy the global laser and spoil one field at a time, so it must stay
// valid itself: a second fault would hide the one being tested.
class LuaGunManagerTest : public LuaStateTest {
protected:
    void SetUp() override {
        StartLua();
        // Registration needs the state that StartLua makes, and both must come before Push hands
        // the component to Lua.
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
        // The body goes first, while the state still exists: deleting the component releases its
        // Lua wrapper, which needs a live state.
        m_body.reset();
        StopLua();
    }
    void Push(const char* global) {
        // The pool is looked up by component name and pushes the wrapper through its own Lua
        // interface. lua_setglobal then pops the value, so the stack ends as it began.
        BodyComponentDB::GetPoolBase("GunManager")->luaInterface->PushToLua(m_body.get());
        lua_setglobal(L, global);
    }
    GunManager* Guns() const { return m_body->GetComponent<GunManager>(); }

    TestGameClock m_clock;
    std::unique_ptr<BareDynamicBody> m_body;
};

TEST_F(LuaGunManagerTest, OneUserdataPerComponentAndInvalidAfterItGoes) {
    // rawequal skips any __eq metamethod, so true here means the second push gave the same
    // userdata and not merely an equal one.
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
    // 4294967295, the largest 32-bit unsigned value, stands for no weapon: the mount exists but is
    // empty. Once the laser has index 0, its mount can be neither filled again nor removed. An rpm
    // of 0 is refused, and so is NaN (0/0), which would slip through a plain test for rpm <= 0
    // because it compares false with everything.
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
    // The laser table sets neither of these two fields, so the values are the defaults.
    EXPECT_EQ(w.data.numBarrels, 1);
    EXPECT_TRUE(w.data.staggerBarrels);
    EXPECT_EQ(w.data.projectile.color.r, 255);
    // The script gives degrees but the mount keeps the tangent: 10 degrees becomes about 0.176.
    EXPECT_FLOAT_EQ(Guns()->GetWeapons()[0].mount->gimbalLimit.x, std::tan(10 * 0.017453292f));

    struct Case {
        const char* code;
        const char* error;
    };
    // The tail mount is still empty after the two refusals above, so a table fails here on its own
    // fault and not on an occupied mount.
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

// Each number of a weapon table is checked as MountWeapon reads it, against
// what the field means; a refused table mounts nothing.
TEST_F(LuaGunManagerTest, WeaponNumbersOutsideWhatTheyMeanAreRefused) {
    // with() copies both tables, since changing laser.projectile in place would spoil the cases
    // after it. The semicolon after t.projectile = p is needed: without it Lua takes the bracket
    // on the next line for a call of p.
    ASSERT_EQ(Run(R"(
        gm:AddWeaponMount("tail", "", Vector2(10, 10))
        function with(field, value, inProjectile)
            local t, p = {}, {}
            for k, v in pairs(laser) do t[k] = v end
            for k, v in pairs(laser.projectile) do p[k] = v end
            t.projectile = p;
            (inProjectile and p or t)[field] = value
            return t
        end)"),
              "");
    // expected is the bracketed end of the message. 1e39 is finite as a Lua number but above the
    // float maximum of about 3.4e38, so it is refused. heatPerShot is bounded by the table's own
    // overheat, here 1, which is why 1.5 fails.
    const struct {
        const char* field;
        const char* value;
        bool inProjectile;
        const char* expected;
    } cases[] = {
        {"damage", "0/0", true, "a finite number of at least 0 expected, got -nan"},
        {"damage", "-1e30", true, "a finite number of at least 0 expected, got -1e+30"},
        {"damage", "1e39", true, "a finite number of at least 0 expected, got 1e+39"},
        {"lifespan", "0", true, "a finite number above 0 expected, got 0"},
        {"speed", "1/0", true, "a finite number of at least 0 expected, got inf"},
        {"length", "-1", true, "0 to 1e12 metres expected, got -1"},
        {"width", "2e12", true, "0 to 1e12 metres expected, got 2000000000000"},
        {"overheat", "0", false, "above 0 and at most 1e9 expected, got 0"},
        {"overheat", "1e10", false, "above 0 and at most 1e9 expected, got 10000000000"},
        {"heatPerShot", "1.5", false, "0 to the overheat level expected, got 1.5"},
        {"heatPerShot", "-0.1", false, "0 to the overheat level expected, got -0.1"},
        {"cooling", "-1/0", false, "a finite number of at least 0 expected, got -inf"},
    };
    for (const auto& c : cases) {
        // For damage and 0/0 this builds gm:MountWeapon('tail', with('damage', 0/0, true)). Fields
        // of the weapon itself leave out the third argument, and the nil selects the outer table.
        const std::string code = std::string("gm:MountWeapon('tail', with('") + c.field + "', " + c.value +
                                 (c.inProjectile ? ", true))" : "))");
        EXPECT_EQ(Run(code),
                  std::string("[T] test.lua:1: bad weapon field '") + c.field + "' (" + c.expected + ")")
            << code;
    }
    EXPECT_EQ(Guns()->GetNumWeapons(), 0u);
    // The bounds themselves are taken.
    EXPECT_EQ(Eval("gm:MountWeapon('tail', with('heatPerShot', 1))"), "true");

    // Gimbal limits: angles off the mount's axis, below a right angle.
    for (const char* gimbal :
         {"Vector2(0/0, 5)", "Vector2(-1, 5)", "Vector2(5, 90)", "Vector2(5, 89.99999999)"})
        EXPECT_NE(
            Run(std::string("gm:AddWeaponMount('g', 't', ") + gimbal + ")")
                .find("bad argument #3 to 'AddWeaponMount' (gimbal limits must be at least 0 and below 90 "
                      "degrees)"),
            std::string::npos)
            << gimbal;
    // True also shows that the refused calls added no mount, since a repeated id returns false.
    // 89.99999999 fails above because it rounds to 90 as a float: floats just below 90 lie about
    // 0.0000076 apart.
    EXPECT_EQ(Eval("gm:AddWeaponMount('g', 't', Vector2(0, 89.9))"), "true");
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
    // Weapons 0, 1 and 2 were in groups 0, 1 and 2 before the removals. Now weapon 1 is in group
    // 0, and the old group 2 has moved down to index 1 with its weapon's group number changed to
    // match. Naming group 5, group 300 or weapon -1 changes nothing and raises no error.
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
    // Weapon 2 has no name and weapon 3 is the named one, so the joined list has an empty entry
    // before the bar.
    EXPECT_EQ(Eval("table.concat(gm:GetGroupWeaponNames(1), '|')"), "|Pulse laser");
    EXPECT_EQ(Eval("#gm:GetGroupWeaponNames(0)"), "2");
    EXPECT_EQ(Eval("#gm:GetGroupWeaponNames(7)"), "0");
    EXPECT_EQ(Guns()->GetWeapons()[3].data.name, "Pulse laser");

    // Default groups put every weapon back in group 0, indices included.
    ASSERT_EQ(Run("gm:SetupDefaultGroups()"), "");
    ASSERT_EQ(Guns()->GetGroups().size(), 1u);
    for (const GunManager::Weapon& w : Guns()->GetWeapons())
        EXPECT_EQ(w.group, 0);
    // Membership is kept twice, as a set in the group and as a group number in each weapon, so
    // both have to agree after the reset.
    EXPECT_EQ(Guns()->GetGroups()[0].weapons.count(), 4u);
}

} // namespace
