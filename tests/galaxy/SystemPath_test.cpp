/*
 * Pins down how a SystemPath is read from text, written as text, compared and stored in saved
 * games. A path is three signed sector coordinates and two unsigned indices, where Unset marks an
 * index that names nothing. Text and JSON have different rules: Parse refuses bad text with
 * ParseFailure, while FromJson reports a bad save as SavedGameCorruptException.
 */
#include "core/SavedGameExceptions.h"
#include "galaxy/SystemPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <tuple>

namespace {
constexpr uint32_t U = SystemPath::Unset;

// Tuples compare all five fields, so the checks do not lean on SystemPath's own comparisons.
auto Fields(const SystemPath& p) {
    return std::make_tuple(p.sectorX, p.sectorY, p.sectorZ, p.systemIndex, p.bodyIndex);
}
} // namespace

TEST(SystemPath, ParsesTheTextForms) {
    struct Case {
        const char* text;
        SystemPath expected;
    };
    // Indices left out become 0, not Unset, which has to be written as -1. Empty pieces between
    // commas are skipped, and text after the digits is ignored, so "12abc" reads as 12.
    const Case cases[] = {
        {"(1,2,3)", {1, 2, 3, 0, 0}},
        {"1,2,3", {1, 2, 3, 0, 0}},
        {"1,2,3,4", {1, 2, 3, 4, 0}},
        {"-5,7,0,2,18", {-5, 7, 0, 2, 18}},
        {" 7, 8 ,9", {7, 8, 9, 0, 0}},
        {"1,,2,3,,4", {1, 2, 3, 4, 0}},
        {",1,2,3,", {1, 2, 3, 0, 0}},
        {"0,0,0,-1,-1", {0, 0, 0, U, U}},
        {"12abc,+4,-0", {12, 4, 0, 0, 0}},
        {"(2147483647,-2147483648,0,2147483647)", {2147483647, -2147483647 - 1, 0, 2147483647, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(SystemPath::Parse(c.text)), Fields(c.expected)) << c.text;
}

TEST(SystemPath, RefusesWhatIsNotAPath) {
    // Skipped empty pieces do not count, so "1,,2" has only two numbers. A piece holding just a
    // space is not empty and is refused.
    const char* cases[] = {
        "",
        "()",
        "1,2",
        "1,2,3,4,5,6",
        "a,1,2",
        "1,2,x",
        "1,,2",
        " ,1,2,3",
        // Beyond 32 bits: the index 4294967295 must be written -1.
        "2147483648,0,0",
        "0,-2147483649,0",
        "0,0,0,4294967295",
        "99999999999999999999,0,0",
    };
    for (const char* text : cases) {
        EXPECT_THROW(SystemPath::Parse(text), SystemPath::ParseFailure) << '"' << text << '"';
    }
    // Catching the standard base class checks that ParseFailure derives from
    // std::invalid_argument, so callers can handle it without knowing the type.
    try {
        SystemPath::Parse("1,2");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid SystemPath format");
    }
}

TEST(SystemPath, FormatsEveryField) {
    // The constructor leaves missing indices Unset, unlike Parse. Format prints them as
    // 4294967295, a form that Parse refuses, so such text cannot be read back.
    EXPECT_EQ(SystemPath::Format(SystemPath(0, 0, 0)), "(0,0,0,4294967295,4294967295)");
    EXPECT_EQ(SystemPath::Format(SystemPath(-5, 7, 0, 2)), "(-5,7,0,2,4294967295)");
    EXPECT_EQ(SystemPath::Format(SystemPath(1, -2, 3, 4, 5)), "(1,-2,3,4,5)");
}

TEST(SystemPath, KindsAndProjections) {
    const SystemPath body(1, 2, 3, 4, 5);
    EXPECT_TRUE(body.IsBodyPath());
    EXPECT_FALSE(body.IsSystemPath());
    EXPECT_TRUE(body.SystemOnly().IsSystemPath());
    EXPECT_TRUE(body.SectorOnly().IsSectorPath());
    EXPECT_EQ(Fields(body.SystemOnly()), Fields(SystemPath(1, 2, 3, 4, U)));
    // A body index without a system index belongs to none of the three kinds.
    const SystemPath neither(1, 2, 3, U, 5);
    EXPECT_FALSE(neither.IsSectorPath() || neither.IsSystemPath() || neither.IsBodyPath());
    EXPECT_TRUE(body.IsSameSector(SystemPath(1, 2, 3)));
    EXPECT_FALSE(body.IsSameSystem(SystemPath(1, 2, 3, 5)));
    EXPECT_TRUE(body.IsSameSystem(SystemPath(1, 2, 3, 4, 0)));
}

TEST(SystemPath, OrderingsKeyTheCaches) {
    const SystemPath::LessSectorOnly bySector;
    const SystemPath::LessSystemOnly bySystem;
    // Sector coordinates compare signed, indices unsigned.
    EXPECT_TRUE(bySector(SystemPath(-1, 5, 5), SystemPath(0, 0, 0)));
    // Unset is the largest unsigned value and sorts last; compared as signed it would be -1 and
    // come before 7.
    EXPECT_TRUE(bySystem(SystemPath(0, 0, 0, 7), SystemPath(0, 0, 0, U)));
    // False in both directions means the two paths are the same key, whatever their indices.
    EXPECT_FALSE(bySector(SystemPath(0, 0, 0, 7), SystemPath(0, 0, 0, U)));
    EXPECT_FALSE(bySector(SystemPath(0, 0, 0, U), SystemPath(0, 0, 0, 7)));
    EXPECT_FALSE(bySystem(SystemPath(0, 0, 0, 1, 1), SystemPath(0, 0, 0, 1, 9)));
    EXPECT_TRUE(SystemPath(0, 0, 0, 1, 1) < SystemPath(0, 0, 0, 1, 9));
    EXPECT_TRUE(SystemPath(0, 0, 0, 1, 9) < SystemPath(0, 0, 0, U, 0));

    std::map<SystemPath, int, SystemPath::LessSectorOnly> sectors;
    sectors[SystemPath(1, 1, 1, 0)] = 1;
    // Finds the entry made by the line before, so its value is overwritten and no second one
    // appears.
    sectors[SystemPath(1, 1, 1, 5, 2)] = 2;
    EXPECT_EQ(sectors.size(), 1u);
}

TEST(SystemPath, JsonRoundTripAndLenientNumbers) {
    nlohmann::json parent = nlohmann::json::object();
    SystemPath::ToJson(SystemPath(-3, 4, 5, 6), parent);
    EXPECT_EQ(parent.dump(), R"({"system_path":{"body_index":4294967295,"sector_x":-3,"sector_y":4,)"
                             R"("sector_z":5,"system_index":6}})");
    EXPECT_EQ(Fields(SystemPath::FromJson(parent)), Fields(SystemPath(-3, 4, 5, 6)));

    // Fractions are cut towards zero, so -2.9 gives -2 and not -3, and true counts as 1.
    parent["system_path"]["sector_x"] = 2.9;
    parent["system_path"]["sector_y"] = -2.9;
    parent["system_path"]["sector_z"] = true;
    parent["system_path"]["body_index"] = 3.0;
    EXPECT_EQ(Fields(SystemPath::FromJson(parent)), Fields(SystemPath(2, -2, 1, 6, 3)));
}

TEST(SystemPath, MalformedSaveIsCorrupt) {
    const char* cases[] = {
        R"([])",
        R"({})",
        R"({"system_path": 5})",
        R"({"system_path": {"sector_x": 0, "sector_y": 0, "sector_z": 0, "system_index": "1", "body_index": 0}})",
        R"({"system_path": {"sector_x": 0, "sector_y": 0, "sector_z": 0, "system_index": 1}})",
        R"({"system_path": {"sector_x": null, "sector_y": 0, "sector_z": 0, "system_index": 1, "body_index": 0}})",
        R"({"system_path": {"sector_x": 1e30, "sector_y": 0, "sector_z": 0, "system_index": 1, "body_index": 0}})",
        R"({"system_path": {"sector_x": 0, "sector_y": 0, "sector_z": 0, "system_index": -1.5, "body_index": 0}})",
    };
    // Each text is valid JSON, so the exception comes from FromJson. Numbers too large for the
    // field, such as 1e30, are refused rather than cut, and the text "1" is not taken as a number.
    for (const char* text : cases)
        EXPECT_THROW(SystemPath::FromJson(nlohmann::json::parse(text)), SavedGameCorruptException) << text;
}
