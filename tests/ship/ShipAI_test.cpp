// The ship's AI interface: orders, the AI step and its completion event, the
// controller, and commands saved with the ship.

#include "../support/SavedSpace.h"
#include "ShipInSpaceTest.h"

#include "core/SavedGameCorruptException.h"
#include "ship/AICmdKamikaze.h"
#include "ship/AICommand.h"
#include "ship/GunManager.h"
#include "ship/ShipController.h"

namespace {

using nlohmann::json;

// Runs ships' AI orders through the AI step and through saves. Tests with saves call UseStarSystem
// first, then find their ships by order of adding, counted from m_firstShip.
class ShipAI : public ShipInSpace {
protected:
    // The restorer is registered before a test loads a save. Recording onAICompleted lets Seen(1),
    // Seen(2) and SeenCount show which completions were reported.
    void SetUp() override {
        ShipInSpace::SetUp();
        Ship::RegisterRestorer();
        Record("onAICompleted");
    }
    // Saves load only in a star system's Space: the test's ships are the
    // first bodies added to it.
    void UseStarSystem() {
        // Dropped first, because make_unique would otherwise build the new Space while the old one
        // still exists.
        m_space.reset();
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0));
        m_firstShip = m_space->GetNumBodies();
    }
    // Replaces the Space by one loaded from its own save and returns that save. Ship pointers
    // taken earlier dangle afterwards; use LoadedShip to get the new ones.
    json SaveAndReload() {
        json doc = SavedSpace(*m_space);
        m_space.reset();
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), doc, m_time);
        return doc;
    }
    // The save object of the test's n-th ship, and its save index.
    json& ShipSave(json& doc, int n) const { return doc["space"]["bodies"][m_firstShip + n]["ship"]; }
    // Save indices count from 1: the body at position 4 of the list has index 5.
    uint32_t ShipIndex(int n) const { return uint32_t(m_firstShip + n + 1); }
    // The cast is unchecked, so n must be the number of a ship the test added.
    Ship* LoadedShip(const Space& space, int n) const {
        return static_cast<Ship*>(space.GetBodies()[m_firstShip + n]);
    }

    size_t m_firstShip = 0;
    std::string Status(const Ship* ship) {
        char buffer[AICommand::kStatusTextSize];
        ship->AIGetStatusText(buffer);
        return buffer;
    }
};

TEST_F(ShipAI, LaunchLockHoldsTheCommandThenItRuns) {
    Ship* ship = Add("courier");
    // Going from landed to flying starts the launch lock that the test needs.
    ship->SetFlightState(ShipFlightState::LANDED);
    ship->SetFlightState(ShipFlightState::FLYING);
    ASSERT_GT(ship->GetLaunchLockTimeout(), 0);
    ship->SetVelocity(vector3d(0, 0, 100));
    ship->AIHoldPosition();
    // Cleared so that the zero levels below show that the AI step itself did not thrust.
    ship->GetPropulsion()->ClearLinThrusterState();
    EXPECT_FALSE(ship->AITimeStep(1.0f / 60));
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(0.0)); // waiting
    int steps = 0;
    // The bound of 2000 steps, about 33 s, ends the test even if the lock never runs out.
    while (ship->GetLaunchLockTimeout() > 0 && steps < 2000) {
        Step(1.0f / 60);
        ++steps;
    }
    // The step that uses up the lock still does not steer; the command first acts in the following
    // one.
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(0.0));
    Step(1.0f / 60);
    // Braking against +z: the thrusters push along -z.
    EXPECT_LT(ship->GetPropulsion()->linearThrusterLevels.z, 0);
    EXPECT_EQ(Status(ship), "AI state unknown");
    EXPECT_TRUE(ship->AIIsActive());
}

TEST_F(ShipAI, WithoutACommandAShipDriftsWithGunsStopped) {
    Ship* ship = Add("courier");
    GunManager* guns = ship->GetComponent<GunManager>();
    ASSERT_TRUE(guns->AddWeaponMount("nose", "no_such_tag", vector2f(10, 10)));
    ASSERT_TRUE(guns->MountWeapon("nose", GunManager::WeaponData()));
    // Guns and both sets of thrusters are set going first, so the zeros afterwards must come from
    // the AI step.
    guns->SetGroupFiring(0, true);
    ASSERT_TRUE(guns->GetGroupFiring(0));
    ship->GetPropulsion()->SetLinThrusterState(vector3d(0, 1, -1));
    ship->GetPropulsion()->SetAngThrusterState(vector3d(1, 0, 0));
    EXPECT_TRUE(ship->AITimeStep(1.0f / 60));
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(0.0));
    EXPECT_EQ(ship->GetPropulsion()->angularThrusterLevels, vector3d(0.0));
    EXPECT_FALSE(guns->GetGroupFiring(0));
    EXPECT_EQ(Status(ship), "AI inactive");
    // The step returns true without a command, but nothing was completed, so no event is sent.
    EXPECT_EQ(SeenCount(), 0);
}

TEST_F(ShipAI, AFinishedCommandReportsItsErrorOnceAndResetsIt) {
    Ship* ship = Add("courier");
    Ship* target = Add("courier", vector3d(0, 0, -5000));
    const double reserve = ship->GetPropulsion()->reserveFuel = 0.125;
    ship->AIKamikaze(target);
    // Giving the order must leave the fuel reserve as it was.
    EXPECT_EQ(ship->GetPropulsion()->reserveFuel, reserve);
    EXPECT_TRUE(ship->AIIsAttacking(target));
    EXPECT_FALSE(ship->AIIsAttacking(ship));
    Step(1.0f / 60);
    EXPECT_EQ(SeenCount(), 0);
    // A dead target ends the command at the next step.
    m_space->KillBody(target);
    Step(1.0f / 60);
    EXPECT_FALSE(ship->AIIsActive());
    ASSERT_EQ(SeenCount(), 1);
    EXPECT_EQ(Seen(1), "onAICompleted NONE");

    // An error set by a command is reported by name and reset.
    ship->AIKamikaze(nullptr);
    ship->SetAIError(int(ShipAIError::REFUSED_PERM));
    ship->SetDecelerating(true);
    // With no target the command ends in this direct call. The Step after it runs without a
    // command and must not report a second time, so the total stays at 2.
    EXPECT_TRUE(ship->AITimeStep(1.0f / 60));
    Step(1.0f / 60);
    EXPECT_EQ(Seen(2), "onAICompleted REFUSED_PERM");
    EXPECT_EQ(ship->GetAIError(), 0);
    EXPECT_FALSE(ship->GetDecelerating());
    EXPECT_EQ(SeenCount(), 2);
}

TEST_F(ShipAI, ACommandGivenDuringACountdownIsClearedAtDeparture) {
    HoldingCloud* cloud = nullptr;
    m_shipGame->makeDepartureCloud = [&](Ship* s, double) -> Body* { return cloud = new HoldingCloud(s); };
    Ship* ship = Add("courier");
    const Ship::HyperjumpSounds sounds3 = {"a", "b", "c"};
    ASSERT_EQ(ship->InitiateHyperjumpTo(SystemPath(1, 0, 0, 0), 1, 10, sounds3, LuaRef()),
              ShipJumpStatus::OK);
    // Given while the jump is counting down; two steps of 1 s bring the ship to its departure.
    ship->AIHoldPosition();
    Step(1);
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::HYPERSPACE);
    EXPECT_FALSE(ship->AIIsActive());
    // The command was dropped, not completed, so the scripts hear nothing.
    EXPECT_EQ(SeenCount(), 0);
}

TEST_F(ShipAI, TimeAccelAdjustTakesBackOrAddsTheStepsForce) {
    Ship* ship = Add("courier");
    ship->TimeAccelAdjust(1.0f); // no command: nothing
    EXPECT_EQ(ship->GetVelocity(), vector3d(0.0));
    ship->AIHoldPosition();
    ship->AddForce(vector3d(3000, 0, -6000));
    const double m = ship->GetMass();
    // The adjustment takes back twice what the force gives in half a second: 3000 N gives 1500 /
    // m, so x becomes -3000 / m.
    ship->TimeAccelAdjust(0.5f);
    EXPECT_EQ(ship->GetVelocity(), vector3d(3000, 0, -6000) * 0.5 / m * -2.0);
    // Only the velocity is reset. The force added above still stands, and when decelerating its
    // share is added once: x becomes 1500 / m.
    ship->SetVelocity(vector3d(0.0));
    ship->SetDecelerating(true);
    ship->TimeAccelAdjust(0.5f);
    EXPECT_EQ(ship->GetVelocity(), vector3d(3000, 0, -6000) * 0.5 / m);
}

TEST_F(ShipAI, ControllerIsTheBaseAndSteersThroughTheAIStep) {
    Ship* ship = Add("courier");
    ShipController* controller = ship->GetController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetShip(), ship);
    EXPECT_EQ(controller->GetType(), 0);
    EXPECT_EQ(controller->GetFlightControlState(), ShipControllerFlightControlState::CONTROL_MANUAL);
    // The base controller ignores the setting and stays manual.
    controller->SetFlightControlState(ShipControllerFlightControlState::CONTROL_FIXSPEED);
    EXPECT_EQ(controller->GetFlightControlState(), ShipControllerFlightControlState::CONTROL_MANUAL);
    EXPECT_EQ(controller->GetCruiseSpeed(), 0);
    EXPECT_EQ(controller->GetFollowTarget(), nullptr);
    ship->SetVelocity(vector3d(50, 0, 0));
    ship->AIHoldPosition();
    // Updating the controller runs the AI step: the ship drifts along +x, so holding position
    // pushes along -x.
    controller->StaticUpdate(StepContext::AtRate(1));
    EXPECT_LT(ship->GetPropulsion()->linearThrusterLevels.x, 0);
}

TEST_F(ShipAI, CommandsRoundTripWithTheShip) {
    UseStarSystem();
    Ship* holder = Add("courier");
    Ship* rammer = Add("courier", vector3d(0, 0, 3000));
    holder->AIHoldPosition();
    rammer->AIKamikaze(holder);
    rammer->SetAIError(int(ShipAIError::GRAV_TOO_HIGH));
    // From here holder and rammer dangle; the new ships are fetched below.
    json doc = SaveAndReload();
    const json& hold = ShipSave(doc, 0);
    EXPECT_EQ(hold["controller_type"], 0);
    EXPECT_EQ(hold["ai_command"],
              (json{{"common_ai_command",
                     {{"command_name", 6}, {"index_for_body", ShipIndex(0)}, {"is_flyto", false}}}}));
    // The target is saved as a body index, which the load turns back into a ship.
    EXPECT_EQ(ShipSave(doc, 1)["ai_command"]["index_for_target"], ShipIndex(0));
    EXPECT_EQ(ShipSave(doc, 1)["ai_message"], 1);
    // Saving the loaded Space again must give the same document, so nothing is lost or changed by
    // a load.
    json again = SavedSpace(*m_space);
    EXPECT_EQ(again, doc);
    Ship* loadedRammer = LoadedShip(*m_space, 1);
    Ship* loadedHolder = LoadedShip(*m_space, 0);
    EXPECT_TRUE(loadedRammer->AIIsAttacking(loadedHolder));
    EXPECT_EQ(loadedHolder->GetAICommand()->GetType(), ShipAICmdName::CMD_HOLDPOSITION);
}

TEST_F(ShipAI, BadSavedCommandsAreNoCommandOrACorruptSave) {
    UseStarSystem();
    Ship* holder = Add("courier");
    holder->AIHoldPosition();
    Add("courier", vector3d(0, 0, 3000))->AIKamikaze(holder);
    // Each case edits its own copy of this valid save, so the edits do not add up.
    json valid = SavedSpace(*m_space);
    m_space.reset();
    // Each pass puts a copy of the innermost command inside that command and moves on to the copy,
    // so 2 levels make three commands, one within another.
    auto nest = [](json& cmd, int levels) {
        json* c = &cmd;
        for (int i = 0; i < levels; ++i) {
            (*c)["common_ai_command"]["ai_command"] = (*c);
            c = &(*c)["common_ai_command"]["ai_command"];
        }
    };
    using Edit = std::function<void(json&)>;
    // A command number the loader does not know, or no command at all, still loads the ship, only
    // without orders.
    const std::vector<std::pair<const char*, Edit>> noCommand = {
        {"unknown command name",
         [&](json& d) { ShipSave(d, 0)["ai_command"]["common_ai_command"]["command_name"] = 8; }},
        {"no command", [&](json& d) { ShipSave(d, 0).erase("ai_command"); }},
    };
    for (const auto& [name, edit] : noCommand) {
        SCOPED_TRACE(name);
        json doc = valid;
        edit(doc);
        Space loaded(nullptr, TestGalaxy(), doc, 0.0);
        EXPECT_FALSE(LoadedShip(loaded, 0)->AIIsActive());
    }
    // These contradict themselves or have the wrong type or range, and the whole load must fail
    // with SavedGameCorruptException; any unrelated exception fails the test.
    const std::vector<std::pair<const char*, Edit>> corrupt = {
        {"ai_message out of range", [&](json& d) { ShipSave(d, 0)["ai_message"] = 5; }},
        {"negative ai_message", [&](json& d) { ShipSave(d, 0)["ai_message"] = -1; }},
        {"command name as text",
         [&](json& d) { ShipSave(d, 0)["ai_command"]["common_ai_command"]["command_name"] = "hold"; }},
        {"own body resolves to nothing",
         [&](json& d) { ShipSave(d, 0)["ai_command"]["common_ai_command"]["index_for_body"] = 7777; }},
        {"own body is another ship",
         [&](json& d) {
             // This index does lead to a ship, just not to the one carrying the command, so
             // finding a body is not enough.
             ShipSave(d, 0)["ai_command"]["common_ai_command"]["index_for_body"] = ShipIndex(1);
         }},
        {"kamikaze without a target",
         [&](json& d) { ShipSave(d, 1)["ai_command"].erase("index_for_target"); }},
        {"nesting without end",
         [&](json& d) { nest(ShipSave(d, 0)["ai_command"], AICommand::kMaxSavedDepth); }},
    };
    for (const auto& [name, edit] : corrupt) {
        SCOPED_TRACE(name);
        json doc = valid;
        edit(doc);
        EXPECT_THROW(Space(nullptr, TestGalaxy(), doc, 0.0), SavedGameCorruptException);
    }
    // Nesting within the bound loads.
    json doc = valid;
    // One level less than the failing case: kMaxSavedDepth commands in all, counting the
    // outermost, are still accepted.
    nest(ShipSave(doc, 0)["ai_command"], AICommand::kMaxSavedDepth - 1);
    Space loaded(nullptr, TestGalaxy(), doc, 0.0);
    EXPECT_TRUE(LoadedShip(loaded, 0)->AIIsActive());
}

} // namespace
