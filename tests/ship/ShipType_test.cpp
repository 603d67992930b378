/*
 * Checks how one ship type is read from its JSON file and how Init gathers them into the static
 * tables of ShipType. The tests write small files into a temporary folder placed in front of the
 * game data, then take one of two paths. Constructing a ShipType from a path throws
 * ShipTypeLoadError on bad input, while Init reports it through the fatal handler, which the
 * fixture turns into a FatalCalled exception. The tables outlive a test, so those calling Init
 * reset them at the start and again at the end.
 */
#include "ShipTestSupport.h"

#include <cmath>

namespace {

using ShipTypes = ShipDataTest;

TEST_F(ShipTypes, ReadsKeysWithDefaultsAndConversions) {
    m_folder.Write("ships/wasp.json", R"({
        "model": "wasp", "angular_thrust": 2000, "forward_thrust": 1000000, "fuel_tank_mass": 10,
        "thruster_fuel_use": 0.5, "hull_mass": 12.9, "tag": "SHIP",
        "thrust_upgrades": {"upgrade_x0": 5, "upgrade_x1": 6, "upgrade_x2": 7, "upgrade_x3": 8, "upgrade_x7": 9,
                             "short": 4},
        "thruster_global_color": {"r": 257, "g": 2, "b": 3},
        "thruster_direction_color": {"left_up": [1, 2, 3, 4], "nothing": [9, 9, 9, 9]},
        "roles": ["a", "b"]})");
    const ShipType t("wasp", "ships/wasp.json");
    EXPECT_EQ(t.tag, ShipTypeTag::SHIP);
    // The file names no shield model, so the name is built from "model" plus "_shield".
    EXPECT_EQ(t.shieldModelName, "wasp_shield");
    // The type keeps half of the file's angular thrust: 2000 becomes 1000.
    EXPECT_FLOAT_EQ(t.angularThrust, 1000);
    // Fractions of a tonne are cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(t.hullMass, 12);
    // An acceleration cap the file leaves out is infinite, so it limits nothing.
    EXPECT_TRUE(std::isinf(t.linAccelerationCap[THRUSTER_FORWARD]));
    // The default is a float widened to double; compared with a plain 0.1 it would differ by about
    // 1.5e-9 and fail.
    EXPECT_DOUBLE_EQ(t.topDragCoeff, double(0.1f));
    // Level 0 stays 1; the keys read 0, 1, 2, 3, 7 store at 1, 1, 2, 3, 3 (in
    // key order, so "upgrade_x1" is the last at level 1: "short" reads 0 but
    // sorts first).
    EXPECT_DOUBLE_EQ(t.thrustUpgrades[0], 1.0);
    EXPECT_DOUBLE_EQ(t.thrustUpgrades[1], 6);
    EXPECT_DOUBLE_EQ(t.thrustUpgrades[2], 7);
    EXPECT_DOUBLE_EQ(t.thrustUpgrades[3], 9);
    EXPECT_TRUE(t.hasGlobalThrusterColor);
    // Only the low 8 bits of a channel are kept, so 257 wraps to 1. Alpha, not given, becomes 255.
    EXPECT_EQ(t.globalThrusterColor, Color4ub(1, 2, 3, 255));
    // One key may name several directions: "left_up" colours both left and up, while "nothing"
    // names none and is passed over without an error.
    EXPECT_TRUE(t.hasDirectionalThrusterColor[THRUSTER_LEFT]);
    EXPECT_TRUE(t.hasDirectionalThrusterColor[THRUSTER_UP]);
    EXPECT_FALSE(t.hasDirectionalThrusterColor[THRUSTER_FORWARD]);
    EXPECT_EQ(t.directionalThrusterColor[THRUSTER_UP], Color4ub(1, 2, 3, 4));
    EXPECT_EQ(t.roles.size(), 2u);
    // 1e6 N / (0.5 %/s * 10 t * 10) = 20000 m/s, and back again.
    EXPECT_FLOAT_EQ(t.effectiveExhaustVelocity, 20000);
    EXPECT_FLOAT_EQ(t.GetThrusterFuelUse(), 0.5f);
    EXPECT_EQ(t.minCrew, 1);
    EXPECT_EQ(t.hyperdriveClass, 1);
    EXPECT_DOUBLE_EQ(t.atmosphericPressureLimit, 10);
}

// Tags match in any letter case, a missing tag means SHIP and an unknown one NONE. An exhaust
// velocity in the file wins over one worked out from fuel use, as 300 does in the last case; a
// fuel use of 0, which cannot be divided by, gives 1e9.
TEST_F(ShipTypes, TagsAndExhaustRules) {
    struct Case {
        const char* json;
        ShipTypeTag tag;
        float exhaust;
    } cases[] = {
        {R"({})", ShipTypeTag::SHIP, 5.5e7f},
        {R"({"tag": "Static"})", ShipTypeTag::STATIC_SHIP, 5.5e7f},
        {R"({"tag": "MISSILE"})", ShipTypeTag::MISSILE, 5.5e7f},
        {R"({"tag": "station"})", ShipTypeTag::NONE, 5.5e7f},
        {R"({"thruster_fuel_use": 0})", ShipTypeTag::SHIP, 1e9f},
        {R"({"thruster_fuel_use": 1, "effective_exhaust_velocity": 300})", ShipTypeTag::SHIP, 300},
    };
    for (const Case& c : cases) {
        m_folder.Write("ships/t.json", c.json);
        const ShipType t("t", "ships/t.json");
        EXPECT_EQ(t.tag, c.tag) << c.json;
        EXPECT_FLOAT_EQ(t.effectiveExhaustVelocity, c.exhaust) << c.json;
    }
}

// Colour errors name the file after the "model" key, hence "m.json" for a type read from bad.json.
// Of the range cases, 1e12 is more than a 32-bit integer holds and 1e300 more than a float holds.
TEST_F(ShipTypes, BadFilesAreLoadErrorsWithTheirMessage) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"{ not json", "couldn't read ship def 'ships/bad.json'"},
        {R"({"model": "m", "thruster_global_color": {"r": 1, "g": 2}})",
         "In file \"m.json\" global thrusters custom color is malformed"},
        {R"({"model": "m", "thruster_global_color": {"r": 1, "g": 2, "b": 3, "a": 4}})",
         "In file \"m.json\" global thrusters custom color must be"},
        {R"({"model": "m", "thruster_direction_color": {"left": [1, 2]}})",
         "In file \"m.json\" directional thrusters custom color must be"},
        {R"({"model": "m", "thruster_direction_color": {"left": "red"}})",
         "In file \"m.json\" directional thrusters custom color must be"},
        {R"({"forward_thrust": "lots"})", "\"forward_thrust\" must be a number"},
        {R"({"name": 5})", "\"name\" must be a string"},
        {R"({"roles": [1]})", "\"roles\" must be a list of strings"},
        {R"({"hull_mass": 0})", "\"hull_mass\" must be greater than 0"},
        {R"({"cargo": 1e12})", "\"cargo\" is out of range"},
        {R"({"forward_thrust": 1e300})", "\"forward_thrust\" is out of range"},
        {R"([1, 2])", "must be an object"},
    };
    for (const Case& c : cases) {
        m_folder.Write("ships/bad.json", c.json);
        // Made anew for each case, so a message logged for an earlier one cannot satisfy this
        // check.
        ShipLogCapture log;
        EXPECT_THROW(ShipType("bad", "ships/bad.json"), ShipTypeLoadError) << c.json;
        EXPECT_TRUE(log.Contains(c.message)) << c.json;
    }
}

// Amounts below 0 (a thrust, a capacity, a crew, a price) are typing
// mistakes; 0 is a fine amount.
TEST_F(ShipTypes, NegativeAmountsAreLoadErrorsNamingTheKey) {
    // "hull_mass" is not among these keys, since 0 is refused for it too.
    for (const char* key :
         {"reverse_thrust", "forward_thrust", "up_thrust", "down_thrust", "left_thrust", "right_thrust",
          "angular_thrust", "capacity", "cargo", "min_crew", "max_crew", "price", "hyperdrive_class"}) {
        m_folder.Write("ships/bad.json", std::string("{\"") + key + "\": -2}");
        ShipLogCapture log;
        EXPECT_THROW(ShipType("bad", "ships/bad.json"), ShipTypeLoadError) << key;
        EXPECT_TRUE(
            log.Contains(std::string("Ship def 'ships/bad.json': \"") + key + "\" must not be negative"))
            << key;
        m_folder.Write("ships/zero.json", std::string("{\"") + key + "\": 0}");
        EXPECT_NO_THROW(ShipType("zero", "ships/zero.json")) << key;
    }
}

TEST_F(ShipTypes, InitListsTypesAndLooksUpWithoutInserting) {
    ResetShipTypes();
    // Covers three things at once: subfolders are searched, the extension matches in any case, and
    // the id is the bare file name with its capitals kept, "Foo".
    m_folder.Write("ships/sub/Foo.JSON", R"({"price": 10})");
    // A ship priced 0 can be looked up but is not playable.
    m_folder.Write("ships/free.json", R"({"price": 0})");
    m_folder.Write("ships/rock.json", R"({"tag": "static"})");
    m_folder.Write("ships/dart.json", R"({"tag": "missile"})");
    // Its tag reads as NONE, so it is defined yet stands in none of the three id lists.
    m_folder.Write("ships/odd.json", R"({"tag": "station"})");
    m_folder.Write("ships/notes.txt", "not a ship");
    ShipType::Init();
    EXPECT_NE(ShipType::FindDefinition("Foo"), nullptr);
    EXPECT_NE(ShipType::FindDefinition("free"), nullptr);
    EXPECT_NE(ShipType::FindDefinition("odd"), nullptr);
    EXPECT_EQ(ShipType::FindDefinition("notes"), nullptr);
    // Taken before the failed lookup: a search that inserted an empty definition for "nonesuch"
    // would raise it.
    const size_t count = ShipType::definitions.size();
    EXPECT_EQ(ShipType::FindDefinition("nonesuch"), nullptr);
    EXPECT_EQ(ShipType::definitions.size(), count);
    EXPECT_EQ(ShipType::playableIds, std::vector<std::string>{"Foo"});
    EXPECT_EQ(ShipType::staticIds, std::vector<std::string>{"rock"});
    EXPECT_EQ(ShipType::missileIds, std::vector<std::string>{"dart"});
    ResetShipTypes();
}

TEST_F(ShipTypes, InitIsFatalForABrokenFileOrNoPlayableShip) {
    ResetShipTypes();
    m_folder.Write("ships/a.json", R"({"price": 0})");
    // The inner try checks the text and rethrows for EXPECT_THROW to see. The text matters because
    // neither half of this test offers a usable playable ship; only the message tells a broken
    // file from an empty list.
    EXPECT_THROW(
        try { ShipType::Init(); } catch (const FatalCalled& e) {
            EXPECT_STREQ(e.what(), "No playable ships have been defined! The game cannot run.");
            throw;
        },
        FatalCalled);
    ResetShipTypes();
    m_folder.Write("ships/b.json", R"({"price": 10, "hull_mass": -3})");
    ShipLogCapture log;
    EXPECT_THROW(
        try { ShipType::Init(); } catch (const FatalCalled& e) {
            EXPECT_STREQ(e.what(), "Error while loading Ship data (check stdout/output.txt).\n");
            throw;
        },
        FatalCalled);
    // The reason and the file with its folder reach standard error as warnings.
    EXPECT_TRUE(log.Contains("\"hull_mass\" must be greater than 0", Log::Severity::Warning));
    EXPECT_TRUE(log.Contains(m_folder.Path().string() + "/ships/b.json' is refused", Log::Severity::Warning));
    ResetShipTypes();
}

TEST_F(ShipTypes, TheGameDataLoads) {
    ResetShipTypes();
    // Goes behind the temporary folder, which is empty here, so only the game's own ships are
    // read.
    FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
    ShipType::Init();
    // Removed before the first ASSERT, which could leave the test early; TearDown puts the source
    // back only if it was there before.
    FileSystem::gameDataFiles.RemoveSource(&FileSystem::installDataSource);
    ASSERT_GE(ShipType::playableIds.size(), 2u);
    const ShipType* courier = ShipType::FindDefinition("courier");
    ASSERT_NE(courier, nullptr);
    EXPECT_GT(courier->basePrice, 0);
    ASSERT_EQ(ShipType::missileIds.size(), 1u);
    // Starting values beyond any real hull, so the first ship sets both.
    double minMass = 1e18, maxMass = 0;
    for (const auto& id : ShipType::playableIds) {
        const ShipType& t = ShipType::definitions.at(id);
        for (float thrust : t.linearThrust)
            EXPECT_GT(thrust, 0) << id;
        EXPECT_GT(t.angularThrust, 0) << id;
        minMass = std::min(minMass, double(t.hullMass));
        maxMass = std::max(maxMass, double(t.hullMass));
    }
    // The playable hulls must span at least a factor of ten; a 20 t hull beside a 400 t one gives
    // twenty.
    EXPECT_GE(maxMass, 10 * minMass);
    ResetShipTypes();
}

} // namespace
