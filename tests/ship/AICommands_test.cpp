// The flight, combat and formation commands steering real ships in a real
// Space, driven step by step through the ships' AI step.

#include "../support/SavedSpace.h"
#include "ShipInSpaceTest.h"

#include <cmath>
#include <utility>

#include "core/PhysicsRate.h"
#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdFlyAround.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICmdFormation.h"
#include "ship/AICmdKill.h"
#include "ship/AICommandAvoidance.h"
#include "ship/GunManager.h"
#include "ship/Propulsion.h"

namespace {

// A round body without gravity, the body of its own frame.
class Rock : public Body {
public:
    explicit Rock(double radius) { SetPhysRadius(radius); }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

class AICommands : public ShipInSpace {
protected:
    void SetUp() override {
        ShipInSpace::SetUp();
        Record("onAICompleted");
    }
    // A rock of radius r in a frame of radius 1e9 m around it.
    Rock* AddRock(double r) {
        m_rockFrame = Frame::CreateFrame(m_space->GetRootFrame(), "rock", 0, 1e9);
        auto* rock = new Rock(r);
        rock->SetFrame(m_rockFrame);
        Frame::GetFrame(m_rockFrame)->SetBody(rock);
        m_space->AddBody(rock);
        return rock;
    }
    Ship* AddIn(FrameId frame, const char* type, const vector3d& pos) {
        Ship* ship = Add(type, pos);
        ship->SetFrame(frame);
        return ship;
    }
    std::string Status(const Ship* ship) {
        char buffer[AICommand::kStatusTextSize];
        ship->AIGetStatusText(buffer);
        return buffer;
    }
    template <typename T>
    static const T* Command(const Ship* ship) {
        return dynamic_cast<const T*>(ship->GetAICommand());
    }

    FrameId m_rockFrame;
};

TEST_F(AICommands, AFlightPicksItsApproachByDistanceAndReportsItsTarget) {
    Ship* ship = Add("courier");
    Ship* near = Add("courier", vector3d(0, 0, -5000));
    Ship* far = Add("courier", vector3d(0, 0, -2e7));
    for (auto [target, state] : {std::pair{near, 0}, std::pair{far, 1}}) {
        // A flight to a body, as a docking or attack runs it.
        auto* flight = new AICmdFlyTo(ship, target);
        EXPECT_FALSE(flight->TimeStepUpdate(StepContext::AtRate(m_rate)));
        EXPECT_EQ(flight->GetState(), state);
        char buffer[AICommand::kStatusTextSize];
        flight->GetStatusText(buffer);
        EXPECT_EQ(std::string(buffer),
                  "Intercept: UNLABELED_SHIP, dist 15.0km, state " + std::to_string(state));
        delete flight;
    }
}

TEST_F(AICommands, AFlightWithAnEndSpeedEndsWhenTheTargetSlidesOutOfView) {
    Ship* ship = Add("courier");
    const vector3d point(0, 0, -1e6);
    auto flight = std::make_unique<AICmdFlyTo>(ship, m_space->GetRootFrame(), point, 1000.0, false);
    EXPECT_FALSE(flight->TimeStepUpdate(StepContext::AtRate(m_rate)));
    // acos(0.9) is 25.8 degrees: 20 off the first direction goes on, 30 ends.
    for (auto [degrees, finished] : {std::pair{20.0, false}, std::pair{30.0, true}}) {
        const double a = degrees * M_PI / 180;
        ship->SetPosition(point + vector3d(std::sin(a), 0, std::cos(a)) * 1e6);
        EXPECT_EQ(flight->TimeStepUpdate(StepContext::AtRate(m_rate)), finished) << degrees;
    }
    char buffer[AICommand::kStatusTextSize];
    flight->GetStatusText(buffer);
    EXPECT_EQ(std::string(buffer), "FlyTo: " + Frame::GetFrame(m_space->GetRootFrame())->GetLabel() +
                                       ", dist 1000.0km, endvel 1.0km/s, state 0");
}

TEST_F(AICommands, PathHazardsAgainstTheBodyOfTheFrame) {
    AddRock(1000);
    Ship* ship = AddIn(m_rockFrame, "courier", vector3d(0, 0, 10000));
    const double radius = 2000; // danger zone
    struct Case {
        const char* what;
        vector3d shipPos, target;
        int hazard;
    } cases[] = {
        {"clear path away", {0, 0, 10000}, {0, 0, 30000}, 0},
        {"through the zone", {0, 0, 10000}, {0, 0, -10000}, 4},
        {"passing outside", {0, 0, 10000}, {6000, 0, -10000}, 0},
        {"target behind the body in the zone", {0, 0, 10000}, {0, 0, -1500}, 3},
        {"target short of the body", {0, 0, 10000}, {0, 0, 5000}, 0},
        {"inside the body", {0, 0, 500}, {0, 0, 30000}, 1},
        {"in the zone diving inwards", {0, 1500, 0}, {0, -30000, 1000}, 2},
        {"in the zone climbing out", {0, 1500, 0}, {0, 30000, 0}, 0},
        {"too near to matter", {0, 0, 10000}, {0, 0, 9950}, 0},
    };
    for (const Case& c : cases) {
        ship->SetPosition(c.shipPos);
        const vector3d rel = c.target - c.shipPos;
        EXPECT_EQ(AI::ClassifyPathHazard(ship, rel.Normalized(), rel.Length(), c.target.Length(), radius),
                  c.hazard)
            << c.what;
    }
}

TEST_F(AICommands, AGrazingPathDetoursAroundTheBodyUntilClear) {
    Rock* rock = AddRock(1000);
    Ship* ship = AddIn(m_rockFrame, "courier", vector3d(0, 0, 10000));
    ship->SetController(new ManualController());
    auto flight = std::make_unique<AICmdFlyTo>(ship, m_rockFrame, vector3d(0, 0, -10000), 0.0, false);
    EXPECT_FALSE(flight->TimeStepUpdate(StepContext::AtRate(m_rate)));
    EXPECT_EQ(flight->GetState(), -4);
    const auto* around = dynamic_cast<const AICmdFlyAround*>(flight->GetChild());
    ASSERT_NE(around, nullptr);
    EXPECT_EQ(around->GetObstructor(), rock);
    EXPECT_EQ(around->GetMode(), 0);
    EXPECT_DOUBLE_EQ(around->GetAltitude(), 1.05 * AI::AvoidanceRadius(rock, ship->GetPropulsion()));
    // Past the body the path is clear and the detour is dropped.
    ship->SetPosition(vector3d(0, 0, -5000));
    EXPECT_FALSE(flight->TimeStepUpdate(StepContext::AtRate(m_rate)));
    EXPECT_EQ(flight->GetChild(), nullptr);
    EXPECT_GE(flight->GetState(), 0);
}

TEST_F(AICommands, AnOrbitFinishesAtItsSecondQuietStep) {
    Rock* rock = AddRock(1000);
    // No gravity: the circling speed is 0 and a ship at the orbit's altitude
    // is already settled.
    Ship* ship = AddIn(m_rockFrame, "courier", vector3d(0, 0, 0));
    ship->AIOrbit(rock, 3.0);
    const auto* orbit = Command<AICmdFlyAround>(ship);
    ASSERT_NE(orbit, nullptr);
    ship->SetPosition(vector3d(0, 0, orbit->GetAltitude()));
    EXPECT_EQ(orbit->GetMode(), 2);
    EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    EXPECT_EQ(orbit->GetMode(), 3);
    EXPECT_TRUE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(0.0));
    Step(1.0f / 60);
    EXPECT_EQ(Seen(1), "onAICompleted NONE");
}

TEST_F(AICommands, AFlyAroundWhoseBodyLeavesFinishes) {
    Rock* rock = AddRock(1000);
    Ship* ship = AddIn(m_rockFrame, "courier", vector3d(0, 0, 5000));
    ship->AIOrbit(rock, 3.0);
    EXPECT_EQ(Status(ship).rfind("FlyAround: alt 3.0km", 0), 0u) << Status(ship);
    m_space->RemoveBody(rock);
    Step(1.0f / 60); // the removal reaches the command at the step's end
    Frame::GetFrame(m_rockFrame)->SetBody(nullptr);
    EXPECT_TRUE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    delete rock;
}

TEST_F(AICommands, AReserveIsKeptByEveryOrderButRamming) {
    Ship* ship = Add("courier");
    Ship* other = Add("courier", vector3d(0, 0, -3000));
    Rock* rock = AddRock(1000);
    struct Case {
        double fuel, reserve;
    } cases[] = {{0.8, 0.25}, {0.3, 0.15}, {0.5, 0.25}, {0.0, 0.0}};
    for (const Case& c : cases) {
        for (int order = 0; order < 4; ++order) {
            ship->GetPropulsion()->thrusterFuel = c.fuel;
            ship->GetPropulsion()->reserveFuel = 0.9;
            switch (order) {
            case 0:
                ship->AIFlyTo(rock);
                break;
            case 1:
                ship->AIFlyTo(other);
                break;
            case 2:
                ship->AIOrbit(rock, 2);
                break;
            case 3:
                ship->AIKill(other);
                break;
            }
            EXPECT_DOUBLE_EQ(ship->GetPropulsion()->reserveFuel, c.reserve) << c.fuel << " order " << order;
        }
        ship->GetPropulsion()->reserveFuel = 0.9;
        ship->AIKamikaze(other);
        EXPECT_EQ(ship->GetPropulsion()->reserveFuel, 0.9);
    }
}

TEST_F(AICommands, FlyingToAShipKeepsFormationBehindItsLeftSide) {
    Ship* ship = Add("courier");
    Ship* leader = Add("freighter", vector3d(0, 0, -25000));
    ship->AIFlyTo(leader);
    const auto* formation = Command<AICmdFormation>(ship);
    ASSERT_NE(formation, nullptr);
    EXPECT_EQ(formation->GetOffset(), vector3d(-1000, 0, 1000));
    EXPECT_EQ(Status(ship), "Formation: UNLABELED_SHIP, dist 1.4km");
    // At 25 km it steers itself, turning to the leader's heading (-z).
    EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    EXPECT_EQ(formation->GetChild(), nullptr);
    EXPECT_LT(ship->GetPropulsion()->linearThrusterLevels.z, 0); // towards the leader
    // At 35 km a flight closes in first.
    leader->SetPosition(vector3d(0, 0, -35000));
    EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    EXPECT_NE(dynamic_cast<const AICmdFlyTo*>(formation->GetChild()), nullptr);
    EXPECT_EQ(Status(ship).rfind("Intercept: UNLABELED_SHIP", 0), 0u) << Status(ship);
}

TEST_F(AICommands, AnAttackerClosesInByFlightThenFightsAndStopsItsGunsWhenDone) {
    Ship* ship = Add("courier");
    Ship* target = Add("courier", vector3d(0, 0, -20000));
    GunManager* guns = MountLaser(ship);
    ASSERT_NE(guns, nullptr);
    ship->AIKill(target);
    EXPECT_TRUE(ship->AIIsAttacking(target));
    m_time = 1;
    EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    const AICommand* kill = ship->GetAICommand();
    EXPECT_NE(dynamic_cast<const AICmdFlyTo*>(kill->GetChild()), nullptr);
    EXPECT_FALSE(guns->GetGroupFiring(0));
    // Inside 16 km the flight is dropped at the next step.
    target->SetPosition(vector3d(0, 0, -15000));
    EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    EXPECT_EQ(kill->GetChild(), nullptr);
    // Close and straight ahead: it fires.
    target->SetPosition(vector3d(0, 0, -1000));
    m_time = 2;
    EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
    EXPECT_TRUE(guns->GetGroupFiring(0));
    ship->AIHoldPosition(); // a new order deletes the attack
    EXPECT_FALSE(guns->GetGroupFiring(0));
    EXPECT_FALSE(ship->AIIsAttacking(target));
}

// A target 1000 m ahead crossing at 100 m/s, a 1000 m/s gun: the lead
// direction (0.099995049873, 0, -0.994987934601) is computed by
// tests/ship/lead_direction.py. An attacker facing it fires at once,
// whatever it draws; one facing the target itself, 0.1 rad off the lead,
// holds its fire.
TEST_F(AICommands, AnAttackerFiresWhenFacingTheLeadOfACrossingTarget) {
    const struct Case {
        vector3d forward;
        bool fires;
    } cases[] = {{{0.099995049873, 0, -0.994987934601}, true}, {{0, 0, -1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fires);
        Ship* ship = Add("courier");
        Ship* target = Add("courier", vector3d(0, 0, -1000));
        target->SetVelocity(vector3d(100, 0, 0));
        // Turned about y so that the nose (-z) points along the forward.
        matrix3x3d orient = matrix3x3d::Identity;
        orient[0] = orient[8] = -c.forward.z;
        orient[2] = -c.forward.x;
        orient[6] = c.forward.x;
        ship->SetOrient(orient);
        GunManager* guns = MountLaser(ship);
        ASSERT_NE(guns, nullptr);
        ship->AIKill(target);
        m_time = 1;
        EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
        EXPECT_EQ(guns->GetGroupFiring(0), c.fires);
        m_space->KillBody(ship);
        m_space->KillBody(target);
    }
}

// Beyond 16 km an attack flies as a flight of its own to the target would,
// also after the target moved: its flight child steers from where the target
// is at each step.
TEST_F(AICommands, AnAttackersFlightSteersAsAFlightOfItsOwn) {
    Ship* ship = Add("courier", vector3d(5000, 2000, 1000));
    Ship* target = Add("courier", vector3d(8000, 0, -40000));
    ship->SetVelocity(vector3d(20, -10, -300));
    target->SetVelocity(vector3d(50, 0, 0));
    Propulsion* prop = ship->GetPropulsion();
    auto levelsAfterTwoSteps = [&](AICommand& order) {
        target->SetPosition(vector3d(8000, 0, -40000));
        EXPECT_FALSE(order.TimeStepUpdate(StepContext::AtRate(1, m_time)));
        target->SetPosition(vector3d(9000, 3000, -42000));
        EXPECT_FALSE(order.TimeStepUpdate(StepContext::AtRate(1, m_time)));
        return std::pair{prop->linearThrusterLevels, prop->angularThrusterLevels};
    };
    AICmdKill attack(ship, target);
    const auto attacking = levelsAfterTwoSteps(attack);
    ASSERT_NE(dynamic_cast<const AICmdFlyTo*>(attack.GetChild()), nullptr);
    AICmdFlyTo flight(ship, target);
    const auto flying = levelsAfterTwoSteps(flight);
    EXPECT_NE(flying.first, vector3d(0.0));
    EXPECT_EQ(attacking, flying);
}

// One attack step's random choices, worked out from the draws of a copy of
// the generator: a target 1000 m ahead, facing away, at rest.
TEST_F(AICommands, AnAttackStepMakesItsChoicesInDrawOrder) {
    for (uint32_t seed : {1u, 7u, 99u, 2024u, 31337u}) {
        SCOPED_TRACE(seed);
        Ship* ship = Add("courier");
        Ship* target = Add("courier", vector3d(0, 0, -1000));
        matrix3x3d turned = matrix3x3d::Identity;
        turned[0] = -1;
        turned[8] = -1; // half a turn about y: its nose points along +z
        target->SetOrient(turned);
        ship->AIKill(target);
        m_time = 10;
        Cv::rng.seed(seed);
        Random r(seed);
        // Aim: six draws; no weapon, so no fire.
        for (int i = 0; i < 6; ++i)
            r.Int32();
        // Evasion: the target faces away (fz > 0), so m = 0.5 + r - 0.5 +
        // 1000 / 2000.
        r.Int32();
        const double m = 0.5 + (r.NextUnit() - 0.5) + 0.5;
        double x = 0, y = 0;
        if (m < 1) {
            x = -1; // the target's forward (0, 0, 1): fx = 0, not below 0
            y = -1;
        } else if (m < 1.3) {
            x = r.Int32() & 8 ? 1 : -1;
            y = r.Int32() & 4 ? 1 : -1;
        } else if (m < 1.6) {
            const uint32_t u1 = r.Int32(), u2 = r.Int32();
            (u1 & 8 ? x : y) = u2 & 4 ? 1 : -1;
        }
        // Range: the target is on the nose (u = 0.5).
        r.Int32();
        const double desired = 500 + 0.5 * (750 * r.NextUnit() - 500);
        const double v2 = (1000 - desired) * 2 * (400000.0 / ship->GetMass());
        const double needed = (v2 > 0 ? 1 : -1) * std::sqrt(std::fabs(v2));
        const double z = r.NextUnit() + 0.5 > 1.5 || needed * needed < 400 ? 0 : needed > 0 ? -1 : 1;

        EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
        EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(x, y, z));
        EXPECT_EQ(Cv::rng.Int32(), r.Int32()); // the same number of draws
        // Before the timers run out the choices stay and nothing is drawn.
        const Random before = Cv::rng;
        EXPECT_FALSE(ship->AITimeStep(StepContext::AtRate(1, m_time)));
        EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(x, y, z));
        Random after = Cv::rng;
        Random copy = before;
        EXPECT_EQ(after.Int32(), copy.Int32());
        m_space->KillBody(ship);
        m_space->KillBody(target);
        Step(1.0f / 60);
    }
}

TEST_F(AICommands, CommandsWithTargetsRoundTripAndRefuseTargetsOfTheWrongKind) {
    m_space.reset();
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
    const size_t first = m_space->GetNumBodies();
    Ship* a = Add("courier");
    Ship* b = Add("courier", vector3d(0, 0, -20000));
    Ship* c = Add("courier", vector3d(0, 0, -50000));
    m_time = 1;
    a->AIKill(b);
    a->AITimeStep(StepContext::AtRate(1, m_time)); // starts its flight child
    ASSERT_NE(a->GetAICommand()->GetChild(), nullptr);
    c->AIFlyTo(b); // formation; its flight child is not saved
    c->AITimeStep(StepContext::AtRate(1, m_time));
    nlohmann::json doc = SavedSpace(*m_space);
    auto ship = [&](nlohmann::json& d, int n) -> nlohmann::json& {
        return d["space"]["bodies"][first + n]["ship"];
    };
    const nlohmann::json& kill = ship(doc, 0)["ai_command"];
    EXPECT_EQ(kill["common_ai_command"]["ai_command"]["common_ai_command"]["command_name"], 2);
    EXPECT_EQ(kill["index_for_target"], first + 2);
    EXPECT_FALSE(ship(doc, 2)["ai_command"]["common_ai_command"].contains("ai_command"));
    m_space.reset();
    {
        Space loaded(nullptr, TestGalaxy(), doc, 0.0);
        nlohmann::json again = SavedSpace(loaded);
        EXPECT_EQ(again, doc);
        auto* attacker = static_cast<Ship*>(loaded.GetBodies()[first]);
        EXPECT_TRUE(attacker->AIIsAttacking(loaded.GetBodies()[first + 1]));
    }
    // A target index naming a body that is not a ship.
    const uint32_t star = 1;
    ASSERT_FALSE(doc["space"]["bodies"][star - 1].contains("ship"));
    for (int n : {0, 2}) {
        nlohmann::json bad = doc;
        ship(bad, n)["ai_command"]["index_for_target"] = star;
        EXPECT_THROW(Space(nullptr, TestGalaxy(), bad, 0.0), SavedGameCorruptException) << n;
    }
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
}

TEST_F(AICommands, AShipsOwnFlightFacesItsTargetOnArrivalOnlyAtLowRates) {
    for (double rate : {1.0, 100.0, 1000.0}) {
        m_rate = rate;
        Ship* ship = Add("courier");
        // The arrival point, 15 km short of the rock, is where the ship is;
        // the rock lies 90 degrees off its nose.
        auto* rock = new Rock(10);
        rock->SetFrame(m_space->GetRootFrame());
        rock->SetPosition(vector3d(15000, 0, 0));
        m_space->AddBody(rock);
        auto flight = std::make_unique<AICmdFlyTo>(ship, rock);
        EXPECT_FALSE(flight->TimeStepUpdate(StepContext::AtRate(m_rate)));
        EXPECT_EQ(flight->GetState(), 3);
        EXPECT_EQ(flight->TimeStepUpdate(StepContext::AtRate(m_rate)), rate > 100) << rate;
        m_space->KillBody(ship);
        m_space->KillBody(rock);
        Step(1.0f / 60);
    }
}

// The ship's AI steers over the step it is handed, not one it asks the game
// for: with the game at 1x, a step at 1000x skips the turn to the target.
TEST_F(AICommands, TheAIStepsOverTheStepItIsHanded) {
    for (double rate : {1.0, 1000.0}) {
        Ship* ship = Add("courier");
        ship->SetController(new ManualController());
        auto* rock = new Rock(10);
        rock->SetFrame(m_space->GetRootFrame());
        rock->SetPosition(vector3d(15000, 0, 0));
        m_space->AddBody(rock);
        ship->AIFlyTo(rock);
        const StepContext step = StepContext::AtRate(rate, m_time);
        EXPECT_FALSE(ship->AITimeStep(step));
        EXPECT_EQ(ship->AITimeStep(step), rate > 100) << rate;
        m_space->KillBody(ship);
        m_space->KillBody(rock);
        Step(1.0f / 60);
    }
}

} // namespace
