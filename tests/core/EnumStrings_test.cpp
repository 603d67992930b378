/*
 * Checks the tables that tie enum values to their names, and the lookups by table name in both
 * directions. One test walks the raw tables and compares their order and sizes with a fixed list,
 * the others go through EnumStrings, which the fixture initialises once for the whole suite. A
 * failed lookup gives null for a name and -1 for a value, so the tables themselves must keep clear
 * of -1. The compile-time lookup is held to the same rules at the end.
 */
#include "core/EnumStrings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/EnumTables.h"

namespace {

class EnumStringsTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one, so the tests share the
    // initialised state and must not depend on their order.
    static void SetUpTestSuite() { EnumStrings::Init(); }
};

} // namespace

TEST_F(EnumStringsTest, TablesHaveTheirNamesAndSizesInOrder) {
    // The rows follow the order of EnumTables::all, since the walk below pairs them by index. A
    // table added, removed or moved needs the same change here, and the totals 28 and 210 must be
    // adjusted with it.
    const std::pair<const char*, int> expected[] = {
        {"PhysicsObjectType", 9},
        {"AltitudeType", 3},
        {"ShipAIError", 5},
        {"ShipFlightState", 7},
        {"ShipJumpStatus", 8},
        {"ShipAlertStatus", 4},
        {"ShipAICmdName", 8},
        {"DualLaserOrientation", 2},
        {"ShipTypeTag", 4},
        {"DockingRefusedReason", 3},
        {"DockStage", 27},
        {"ProjectableTypes", 6},
        {"ProjectableBases", 5},
        {"SystemViewMode", 2},
        {"SystemSelectionMode", 2},
        {"SystemViewColorIndex", 8},
        {"PolitEcon", 5},
        {"PolitGovType", 16},
        {"BodyType", 42},
        {"BodySuperType", 5},
        {"DetailLevel", 5},
        {"CvGuiFaceFlags", 4},
        {"ModelDebugFlags", 7},
        {"CruiseDirection", 2},
        {"FollowMode", 2},
        {"ShipTypeThruster", 6},
        {"PropulsionFuelStatus", 3},
        {"ShipControllerFlightControlState", 10},
    };
    int tables = 0, entries = 0;
    for (const EnumTable* table = EnumTables::all; table->name; ++table, ++tables) {
        // Stops the test before expected[tables] is read past its last row, should the list of
        // tables grow or lose its null terminator.
        ASSERT_LT(tables, 28);
        EXPECT_STREQ(table->name, expected[tables].first);
        std::set<std::string> names;
        std::set<int> values;
        int count = 0;
        for (const EnumItem* item = table->items; item->name; ++item, ++count) {
            names.insert(item->name);
            values.insert(item->value);
            // GetValue returns -1 for an unknown name, so an item with that value could not be
            // told from a failed lookup.
            EXPECT_NE(item->value, -1);
        }
        EXPECT_EQ(count, expected[tables].second) << table->name;
        // A set drops duplicates, so it comes out smaller than the count if a name repeats; a
        // repeated name or value would make one of the two lookups ambiguous.
        EXPECT_EQ(names.size(), size_t(count)) << table->name << ": a name occurs twice";
        EXPECT_EQ(values.size(), size_t(count)) << table->name << ": a value occurs twice";
        entries += count;
    }
    EXPECT_EQ(tables, 28);
    EXPECT_EQ(entries, 210);
    EXPECT_EQ(EnumTables::all[28].name, nullptr);
}

TEST_F(EnumStringsTest, LooksUpBothWays) {
    const struct {
        const char* table;
        const char* name; // null: the value has no name
        int value;
    } cases[] = {
        {"PhysicsObjectType", nullptr, 2},
        {"PhysicsObjectType", "MISSILE", 11},
        {"PhysicsObjectType", "SHIP", 3},
        {"PolitGovType", "NONE", 1},
        {"PolitGovType", "DISORDER", 16},
        {"PolitGovType", nullptr, 0},
        {"PolitEcon", "NONE", 0},
        {"BodyType", "STAR_G", 5},
        {"BodyType", "PLANET_TERRESTRIAL", 39},
        {"BodyType", "STARPORT_SURFACE", 41},
        {"DockStage", "UNDOCK_END", 22},
        {"DockStage", "APPROACH2", 26},
        {"DockingRefusedReason", "NoBaysAvailable", 2},
        {"SystemViewMode", "Atlas", 1},
        {"ModelDebugFlags", "GEOMBBOX", 32},
        {"ModelDebugFlags", nullptr, 3}, // combinations have no names
        {"CvGuiFaceFlags", "ARMOUR", 4},
        {"ShipControllerFlightControlState", "CONTROL_AUTOPILOT", 9},
        {"ShipFlightState", "HYPERSPACE", 6},
        {"NoSuchEnum", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.value));
        // Named rows are checked in both directions. Rows without a name can be checked one way
        // only, such as 0 in PolitGovType, whose NONE is 1.
        if (c.name) {
            EXPECT_STREQ(EnumStrings::GetString(c.table, c.value), c.name);
            EXPECT_EQ(EnumStrings::GetValue(c.table, c.name), c.value);
        } else {
            EXPECT_EQ(EnumStrings::GetString(c.table, c.value), nullptr);
        }
    }
}

TEST_F(EnumStringsTest, UnknownNamesGiveMinusOne) {
    EXPECT_EQ(EnumStrings::GetValue("BodyType", "star_g"), -1);
    EXPECT_EQ(EnumStrings::GetValue("bodytype", "STAR_G"), -1);
    EXPECT_EQ(EnumStrings::GetValue("NoSuchEnum", "NONE"), -1);
    EXPECT_EQ(EnumStrings::GetValue("BodyType", ""), -1);
    EXPECT_EQ(EnumStrings::GetValue(nullptr, "NONE"), -1);
    EXPECT_EQ(EnumStrings::GetString(nullptr, 0), nullptr);
}

TEST_F(EnumStringsTest, InitAgainChangesNothing) {
    const char* before = EnumStrings::GetString("ShipFlightState", 3);
    EnumStrings::Init();
    // Compares pointers, not text: a caller may still hold a string from before the second Init.
    EXPECT_EQ(EnumStrings::GetString("ShipFlightState", 3), before); // same text, same place
    EXPECT_STREQ(before, "DOCKED");
    EXPECT_EQ(EnumStrings::GetValue("ShipFlightState", "DOCKED"), 3);
}

// Evaluated by the compiler, so a broken table or lookup stops the build; the second line shows
// that case matters here too.
static_assert(EnumTables::ValueOf(EnumTables::ShipFlightState, "DOCKED") == 3);
static_assert(EnumTables::ValueOf(EnumTables::ShipFlightState, "docked") == -1);
