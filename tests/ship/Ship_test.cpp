#include "ShipTest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/SavedGameCorruptException.h"
#include "scenegraph/Model.h"
#include "scenegraph/NodeVisitor.h"
#include "scenegraph/Thruster.h"
#include "ship/GunManager.h"

namespace {

using Ships = ShipTest;

TEST_F(Ships, ANewShipStartsFullAndFlying) {
    const size_t types = ShipType::definitions.size();
    EXPECT_THROW(
        try { Ship("nonesuch"); } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Unknown ship type 'nonesuch'");
            throw;
        },
        std::invalid_argument);
    EXPECT_EQ(ShipType::definitions.size(), types);

    Ship ship("courier");
    EXPECT_EQ(ship.GetPropulsion()->thrusterFuel, 1);
    EXPECT_EQ(ship.GetPropulsion()->reserveFuel, 0);
    EXPECT_EQ(ship.GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(ship.GetAlertStatus(), ShipAlertStatus::NONE);
    EXPECT_EQ(ship.GetWheelState(), 0);
    EXPECT_EQ(ship.GetLaunchLockTimeout(), 0);
    EXPECT_EQ(ship.GetLabel(), "UNLABELED_SHIP");
    EXPECT_EQ(ship.GetHullMassLeft(), 20);
    EXPECT_EQ(ship.GetShieldMassLeft(), 0);
    EXPECT_EQ(ship.GetShieldsPercent(), 100);
    EXPECT_EQ(ship.GetModelName(), "courier");
    // 20 t of hull and 10 t of fuel.
    EXPECT_DOUBLE_EQ(ship.GetMass(), 30000);
    EXPECT_EQ(ship.PropertyNumber("fuelMassLeft"), 10);
    auto text = [&](const char* key) {
        const Property& v = ship.properties.GetEntry(StringName(key).hash()).value;
        const StringName* s = std::get_if<StringName>(&v);
        return s ? std::string(s->c_str()) : std::string("?");
    };
    EXPECT_EQ(text("flightState"), "FLYING");
    EXPECT_EQ(text("alertStatus"), "NONE");
    EXPECT_EQ(text("shipId"), "courier");
    // The model's pieces: the gear animation and the landing tag under the
    // gear, 1.2 m below the 1.5 m hull. The lowered gear collides, so the
    // collision mesh reaches the tag: a ship set down by it touches the pad.
    EXPECT_NEAR(ship.GetLandingPosOffset(), -2.7, 1e-6);
    ASSERT_NE(ship.GetCollMesh(), nullptr);
    EXPECT_NEAR(ship.GetCollMesh()->GetAabb().min.y, -2.7, 1e-6);
    EXPECT_TRUE(ship.SetWheelState(true));
}

TEST_F(Ships, LaunchLockFollowsTheMass) {
    // (mass_cap, launch lock): 30 t gives 2 s, 100 t 5 s, 1000 t 20 s.
    const std::pair<double, float> cases[] = {{0, 2}, {70, 5}, {970, 20}};
    for (auto [load, lock] : cases) {
        Ship ship("courier");
        ship.properties.Set("mass_cap", load);
        ship.UpdateLuaStats();
        ship.SetFlightState(ShipFlightState::DOCKED);
        ship.SetFlightState(ShipFlightState::FLYING);
        EXPECT_FLOAT_EQ(ship.GetLaunchLockTimeout(), lock) << load;
    }
}

TEST_F(Ships, FlightStatesSetTheBodyFlagsAndAbortCountdowns) {
    TestShip ship("courier");
    int undocks = 0;
    ship.onUndock.connect([&] { ++undocks; });
    ship.SetFlightState(ShipFlightState::FLYING); // the same state: nothing
    EXPECT_EQ(ship.GetLaunchLockTimeout(), 0);
    ship.Hyperspace().countdown = 5;
    ship.SetFlightState(ShipFlightState::DOCKED);
    EXPECT_EQ(ship.Hyperspace().countdown, 0);
    EXPECT_FALSE(ship.IsMoving());
    EXPECT_FALSE(ship.IsColliding());
    EXPECT_FALSE(ship.SetWheelState(true)); // not flying
    ship.Hyperspace().countdown = 5;
    ship.SetFlightState(ShipFlightState::FLYING);
    EXPECT_EQ(ship.Hyperspace().countdown, 5);
    EXPECT_EQ(undocks, 1);
    EXPECT_TRUE(ship.IsMoving());
    ship.SetFlightState(ShipFlightState::LANDED);
    EXPECT_TRUE(ship.IsStatic());
    ship.SetFlightState(ShipFlightState::FLYING);
    EXPECT_TRUE(ship.SetWheelState(true));
    EXPECT_FALSE(ship.SetWheelState(true)); // already extending
    EXPECT_FALSE(ship.IsInSpace() == false);
}

TEST_F(Ships, ThrustUpgradeLevelsAndEquipment) {
    const ShipType* type = ShipType::FindDefinition("courier");
    const std::pair<double, double> cases[] = {
        {0, 1.0}, {2, type->thrustUpgrades[2]}, {7, type->thrustUpgrades[3]}, {-1, type->thrustUpgrades[3]}};
    for (auto [cap, multiplier] : cases) {
        Ship ship("courier");
        ship.properties.Set("thruster_power_cap", cap);
        ship.UpdateEquipStats();
        EXPECT_FLOAT_EQ(ship.GetPropulsion()->linearThrust[THRUSTER_FORWARD],
                        float(type->linearThrust[THRUSTER_FORWARD] * multiplier))
            << cap;
    }
    Ship ship("courier");
    ship.properties.Set("shield_cap", 2.0);
    ship.properties.Set("mass_cap", 5.0);
    ship.UpdateEquipStats();
    EXPECT_EQ(ship.GetShieldMass(), 20);
    EXPECT_EQ(ship.GetStaticMass(), 25);
    EXPECT_EQ(ship.GetHyperspaceRange(), 0); // no hyperclass_cap: no script call
    ship.SetHullPercent(50);
    EXPECT_EQ(ship.GetHullMassLeft(), 10);
    ship.SetHullPercent(400);
    EXPECT_EQ(ship.GetHullPercent(), 100);

    // What any script may set (a mod's setprop): the amounts the engine
    // reads stay within 0 and 1e9, and a level of any size picks a level.
    const struct {
        double value;
        float shieldMass, staticMass;
    } amounts[] = {{-1e30, 0, 20}, {1e300, 1e10f, 1e9f + 20}, {1e9, 1e10f, 1e9f + 20}};
    for (const auto& a : amounts) {
        Ship odd("courier");
        odd.properties.Set("shield_cap", a.value);
        odd.properties.Set("mass_cap", a.value);
        odd.properties.Set("thruster_power_cap", a.value);
        odd.properties.Set("hyperspaceRange", a.value);
        odd.UpdateLuaStats();
        EXPECT_EQ(odd.GetShieldMass(), a.shieldMass) << a.value;
        EXPECT_EQ(odd.GetStaticMass(), a.staticMass) << a.value;
        EXPECT_TRUE(odd.GetHyperspaceRange() >= 0 && odd.GetHyperspaceRange() <= 1e9f) << a.value;
        EXPECT_FLOAT_EQ(odd.GetPropulsion()->linearThrust[THRUSTER_FORWARD],
                        float(type->linearThrust[THRUSTER_FORWARD] * type->thrustUpgrades[3]))
            << a.value;
    }
}

TEST_F(Ships, TypeChangeRefillsTheHullAndCallsTheScripts) {
    ASSERT_EQ(luaL_dostring(L, R"(
        Ship = getmetatable(Ship) and Ship or {}
        typeChanges = 0
    )"),
              LUA_OK);
    Ship ship("courier");
    ship.SetHullPercent(10);
    ship.properties.Set("thruster_power_cap", 2.0);
    int emitted = 0;
    ship.onTypeChanged.connect([&] { ++emitted; });
    ASSERT_TRUE(ship.GetComponent<GunManager>()->AddWeaponMount("left", "tag_landing", vector2f(5, 5)));
    ship.SetShipType("freighter");
    // A new gun manager: the mount is gone, and a mount can be added anew.
    EXPECT_TRUE(ship.GetComponent<GunManager>()->AddWeaponMount("left", "tag_landing", vector2f(5, 5)));
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(ship.GetHullMassLeft(), 400);
    EXPECT_EQ(ship.GetModelName(), "freighter");
    // The body's mass with the new type's tank (200 t), and the freighter's
    // thrusts at upgrade level 2 (x 1.1): forward 4e7 N, angular half the
    // file's 4e8.
    EXPECT_DOUBLE_EQ(ship.GetMass(), (400 + 200) * 1000.0);
    EXPECT_FLOAT_EQ(ship.GetPropulsion()->linearThrust[THRUSTER_FORWARD], 4.4e7f);
    EXPECT_FLOAT_EQ(ship.GetPropulsion()->angularThrust, 2.2e8f);
    EXPECT_THROW(ship.SetShipType("nonesuch"), std::invalid_argument);
    EXPECT_EQ(ship.GetShipType()->id, "freighter");
}

nlohmann::json Saved(Ship& ship) {
    nlohmann::json j = nlohmann::json::object();
    ship.SaveToJson(j, nullptr);
    return j;
}

TEST_F(Ships, SaveLoadSaveGivesTheSameObject) {
    TestShip ship("freighter");
    ship.SetShipName("Lucky Star");
    ship.SetHullPercent(40);
    ship.GetPropulsion()->SetLinThrusterState(vector3d(0, 0.5, -1));
    ship.Hyperspace().countdown = 3.5f;
    ship.Hyperspace().duration = 7200;
    ship.Hyperspace().sounds[1] = "Hyperdrive_Charge";
    const nlohmann::json first = Saved(ship);
    EXPECT_EQ(first["ship"]["hyperspace_duration"], 7200.0);
    Ship loaded(first, nullptr);
    EXPECT_EQ(loaded.GetShipName(), "Lucky Star");
    EXPECT_EQ(loaded.GetHyperspaceData().duration, 7200);
    EXPECT_EQ(Saved(loaded).dump(1), first.dump(1));
}

// The colour of every thruster of the ship's model, in tree order.
std::vector<Color4ub> ThrusterColours(Ship& ship) {
    struct Collect : SceneGraph::NodeVisitor {
        explicit Collect(const SceneGraph::Model& model) : states(model.GetThrusterStates()) {}
        std::span<const SceneGraph::ThrusterState> states;
        std::vector<Color4ub> colours;
        void ApplyThruster(SceneGraph::Thruster& thruster) override {
            colours.push_back(states[thruster.GetIndex()].color);
        }
    } collect(*ship.GetModel());
    ship.GetModel()->GetRoot()->Accept(collect);
    return collect.colours;
}

TEST_F(Ships, AShipHasTheHoldOfItsTypeFromTheStart) {
    // The cargo space of the shipped types' files, in units: the courier's
    // 16, the freighter's 500.
    auto hold = [](Ship& ship) { return ship.PropertyNumber("totalCargo"); };
    Ship courier("courier");
    EXPECT_EQ(hold(courier), 16);
    Ship freighter("freighter");
    EXPECT_EQ(hold(freighter), 500);
    // A new type brings its own.
    courier.SetShipType("freighter");
    EXPECT_EQ(hold(courier), 500);
    courier.SetShipType("courier");
    EXPECT_EQ(hold(courier), 16);

    // A loaded ship keeps the hold it saved, which a script may have made
    // larger; a save made before new ships had one gets its type's. (The
    // hold is empty: a use the saved cargo does not add up to is refused.)
    Ship enlarged("courier");
    enlarged.properties.Set("totalCargo", int64_t(40));
    const nlohmann::json saved = Saved(enlarged);
    Ship loaded(saved, nullptr);
    EXPECT_EQ(hold(loaded), 40);
    nlohmann::json older = saved;
    older["body"]["properties"].erase("totalCargo");
    ASSERT_EQ(older.dump().find("totalCargo"), std::string::npos);
    Ship loadedOlder(older, nullptr);
    EXPECT_EQ(hold(loadedOlder), 16);
}

TEST_F(Ships, ThrusterColoursOfTheTypeOutliveASaveAndATypeChange) {
    // The courier's file gives one colour for all its thrusters.
    Ship courier("courier");
    const std::vector<Color4ub> courierColours = ThrusterColours(courier);
    ASSERT_FALSE(courierColours.empty());
    for (Color4ub colour : courierColours)
        EXPECT_EQ(colour, Color4ub(120, 170, 255, 255));
    // The freighter's gives colours by direction: its retro thrusters and
    // those across are all of one.
    Ship freighter("freighter");
    const std::vector<Color4ub> freighterColours = ThrusterColours(freighter);
    EXPECT_NE(std::count(freighterColours.begin(), freighterColours.end(), Color4ub(200, 200, 255, 255)), 0);

    Ship loadedCourier(Saved(courier), nullptr);
    EXPECT_EQ(ThrusterColours(loadedCourier), courierColours);
    Ship loadedFreighter(Saved(freighter), nullptr);
    EXPECT_EQ(ThrusterColours(loadedFreighter), freighterColours);
    courier.SetShipType("freighter");
    EXPECT_EQ(ThrusterColours(courier), freighterColours);
}

TEST_F(Ships, CorruptSavesAreRefused) {
    Ship ship("courier");
    const nlohmann::json good = Saved(ship);
    Ship fromGood(good, nullptr);
    // An older save without the duration loads with none.
    nlohmann::json old = good;
    old["ship"].erase("hyperspace_duration");
    old["ship"].erase("hyperspace_warmup_sound");
    EXPECT_EQ(Ship(old, nullptr).GetHyperspaceData().duration, 0);

    struct Case {
        const char* what;
        const char* key;
        nlohmann::json value; // null: the key is removed
    } cases[] = {
        {"unknown type", "ship_type_id", "nonesuch"},
        {"no hull mass", "hull_mass_left", nullptr},
        {"flight state out of range", "flight_state", 7},
        {"negative flight state", "flight_state", -1},
        {"alert out of range", "alert_state", 4},
        {"non-finite fuel", "thruster_fuel", std::nan("")},
        {"fuel as text", "thruster_fuel", "full"},
        {"negative port", "docked_with_port", -2},
        {"wheel state", "wheel_state", 3},
        {"test_landed not a bool", "test_landed", 1},
        {"shields not an object", "shields", 3},
        {"shields without their list", "shields", {{"enabled", true}}},
        {"lights not an object", "nav_lights", 3},
        {"lights' clock as text", "nav_lights", {{"time", "noon"}, {"enabled", true}}},
        {"lights without their switch", "nav_lights", {{"time", 1.5}}},
    };
    for (const Case& c : cases) {
        nlohmann::json bad = good;
        if (c.value.is_null())
            bad["ship"].erase(c.key);
        else
            bad["ship"][c.key] = c.value;
        EXPECT_THROW(Ship(bad, nullptr), SavedGameCorruptException) << c.what;
    }
    nlohmann::json notObject = good;
    notObject["ship"] = 5;
    EXPECT_THROW(Ship(notObject, nullptr), SavedGameCorruptException);
}

} // namespace
