// The player's flight controls fed SDL key events through the real input
// manager steer a real ship in a real Space.

#include "PlayerTest.h"

#include "ship/Axes.h"
#include "ship/GunManager.h"
#include "ship/Propulsion.h"

using InputTest::KeyEvent;
using FlightControlState = ShipControllerFlightControlState;

namespace {

SDL_Event KeyDown(SDL_Keycode key) {
    return KeyEvent(key, true);
}
SDL_Event KeyUp(SDL_Keycode key) {
    return KeyEvent(key, false);
}

} // namespace

TEST_F(PlayerTest, RegistersTheShipControlsPage) {
    const Input::BindingPage& page = m_input->bindingPages.at("ShipControls");
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Weapons",
         {"BindCycleHostiles", "BindPrimaryFire", "BindSecondaryFire", "BindSwitchWeapons",
          "BindTargetObject"}},
        {"ShipOrient",
         {"BindAxisPitch", "BindAxisRoll", "BindAxisYaw", "BindKillRot", "BindToggleRotationDamping"}},
        {"ManualControl",
         {"BindAxisThrustForward", "BindAxisThrustLeft", "BindAxisThrustUp", "BindThrustLowPower"}},
        {"SpeedControl", {"BindSpeedControl", "BindToggleCruise", "BindToggleSpeedLimiter"}},
        {"LandingControl", {"BindControlLandingGear", "BindToggleLandingGear"}},
    };
    ASSERT_EQ(page.size(), expected.size());
    for (const auto& [group, ids] : expected) {
        std::vector<std::string> got;
        for (const auto& [id, type] : page.at(group))
            got.push_back(id);
        EXPECT_EQ(got, ids) << group;
    }
    // Defaults: a chord for the limiter, two keys for the kill-rotation.
    const InputBindings::Action* limiter = m_input->GetActionBinding("BindToggleSpeedLimiter");
    EXPECT_EQ(limiter->binding.activator.key, SDLK_l);
    EXPECT_EQ(limiter->binding.modifier1.key, SDLK_RALT);
    const InputBindings::Action* killRot = m_input->GetActionBinding("BindKillRot");
    EXPECT_EQ(killRot->binding.activator.key, SDLK_p);
    EXPECT_EQ(killRot->binding2.activator.key, SDLK_x);
    EXPECT_EQ(m_input->GetAxisBinding("BindSpeedControl")->negative.activator.key, SDLK_RSHIFT);
}

TEST_F(PlayerTest, KeysThrustTurnAndToggleModes) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    const float dt = 1.0f / 60;

    // W held: full forward thrust; the ship gains speed along its nose (-z).
    Input({KeyDown(SDLK_w)});
    for (int i = 0; i < 30; i++)
        Step(dt);
    EXPECT_EQ(player->GetPropulsion()->linearThrusterLevels.z, -1.0);
    EXPECT_LT(player->GetVelocity().z, -1.0);
    EXPECT_NEAR(player->GetVelocity().x, 0.0, 1e-9);
    // Released: the levels go back to zero.
    Input({KeyUp(SDLK_w)});
    Step(dt);
    EXPECT_EQ(player->GetPropulsion()->linearThrusterLevels, vector3d(0.0));

    // K pitches: the ship turns about its x axis; released with damping on,
    // the turn is stopped.
    Input({KeyDown(SDLK_k)});
    for (int i = 0; i < 30; i++)
        Step(dt);
    EXPECT_GT(std::fabs(player->GetAngVelocity().x), 0.01);
    Input({KeyUp(SDLK_k)});
    for (int i = 0; i < 600 && player->GetAngVelocity().Length() > 1e-6; i++)
        Step(dt);
    EXPECT_LT(player->GetAngVelocity().Length(), 1e-6);

    // V: cruise at the present forward speed, V again: manual.
    Input({KeyDown(SDLK_v)});
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_FIXSPEED);
    EXPECT_NEAR(c->GetCruiseSpeed(), -player->GetVelocity().Dot(Axes::Column(player->GetOrient(), 2)), 1e-9);
    EXPECT_GT(c->GetCruiseSpeed(), 1.0);
    Input({KeyUp(SDLK_v)});
    Input({KeyDown(SDLK_v)});
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);
    Input({KeyUp(SDLK_v)});

    // The limiter needs its chord: L alone does nothing, right Alt + L does.
    Input({KeyDown(SDLK_l), KeyUp(SDLK_l)});
    EXPECT_FALSE(c->IsSpeedLimiterActive());
    Input({KeyDown(SDLK_RALT), KeyDown(SDLK_l)});
    EXPECT_TRUE(c->IsSpeedLimiterActive());
    Input({KeyUp(SDLK_l), KeyUp(SDLK_RALT)});

    // C toggles rotation damping with its signal.
    int changes = 0;
    c->onRotationDampingChanged.connect([&] { ++changes; });
    Input({KeyDown(SDLK_c), KeyUp(SDLK_c)});
    EXPECT_FALSE(c->GetRotationDamping());
    EXPECT_EQ(changes, 1);
}

TEST_F(PlayerTest, SpaceFiresTheFrontWeaponsAndBBringsTheNextForward) {
    Player* player = AddPlayer();
    GunManager* guns = player->GetComponent<GunManager>();
    GunManager::WeaponData gun;
    gun.rpm = 600;
    gun.projectile.speed = 1000;
    gun.projectile.lifespan = 1;
    for (const char* id : {"gun", "miner"}) {
        ASSERT_TRUE(guns->AddWeaponMount(id, "none", vector2f(5, 5)));
        ASSERT_TRUE(guns->MountWeapon(id, gun));
    }
    guns->AssignWeaponToGroup(1, 2); // the miner stowed
    guns->SetGroupFireWithoutTargeting(0, true);
    const float dt = 1.0f / 60;
    // Each case: the keys of a frame, then which weapon fired in the next
    // 12 steps (0.2 s: two shots at 600 a minute).
    struct Case {
        const char* what;
        std::vector<SDL_Event> keys;
        int fired; // -1: none
    } cases[] = {
        {"nothing held", {}, -1},
        {"Space fires the gun", {KeyDown(SDLK_SPACE)}, 0},
        {"B while firing: the miner", {KeyDown(SDLK_b), KeyUp(SDLK_b)}, 1},
        {"let go", {KeyUp(SDLK_SPACE)}, -1},
        {"B again, Space: the gun", {KeyDown(SDLK_b), KeyUp(SDLK_b), KeyDown(SDLK_SPACE)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_input->NewFrame();
        for (const SDL_Event& e : c.keys)
            InputTest::Push(e);
        InputTest::Deliver(*m_input);
        m_input->DispatchEvents();
        GunManager::WeaponSet fired;
        for (int i = 0; i < 12; i++) {
            Step(dt);
            fired |= guns->GetFiredThisUpdate();
        }
        EXPECT_EQ(fired.test(0), c.fired == 0);
        EXPECT_EQ(fired.test(1), c.fired == 1);
    }
}
