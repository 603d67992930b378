/*
 * Feeds small in-memory JSON documents to Economy::Load and checks the economy, commodity and
 * consumable tables that come out, then loads the shipped data once through Economy::Init. The
 * tables are shared by the whole program and reached through static functions, so a test loads
 * first and looks up afterwards, and the fixture empties them when it ends. Ids start at 1, and 0
 * means none or unknown. With kEconomies, producer "a" therefore resolves to 1 and "b" to 2.
 */
#include "GalaxyTestSetup.h"
#include "galaxy/Economy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>

using nlohmann::json;

namespace {

// Starts from a fixed template and swaps in the one varying number with a JSON Patch;
// std::to_string turns 0.5 into 0.500000, which parses as a JSON number.
json EconomyDef(double agri) {
    return json::parse(R"({"description": {"small": "S", "medium": "M", "large": "L", "huge": "H"},
        "affinity": {"agricultural": 1, "industrial": 0, "metallicity": 0},
        "generation": {"agricultural": 0, "industrial": 0, "metallicity": 0, "population": 0, "random": 0}})")
        .patch(json::parse(R"([{"op": "replace", "path": "/generation/agricultural", "value": )" +
                           std::to_string(agri) + "}]"));
}

// nlohmann::json turns a list of pairs that each start with a string into an object, and its
// objects iterate in key order, so "a" gets id 1 although "b" is written first.
const json kEconomies = {{"b", EconomyDef(0.5)}, {"a", EconomyDef(2)}};

// Passes pointers into docs, so docs must stay alive through the Load call. Leaving out
// consumables passes a JSON null.
void LoadDocs(const std::vector<json>& docs, const json& consumables = json()) {
    std::vector<Economy::CommodityDocument> list;
    for (size_t i = 0; i < docs.size(); i++)
        list.push_back({"doc" + std::to_string(i), &docs[i]});
    Economy::Load(kEconomies, list, consumables);
}

class EconomyTest : public ::testing::Test {
protected:
    void TearDown() override { Economy::SetTables({}, {}, {}); }
};

TEST_F(EconomyTest, IdsFollowKeyOrderAndListingOrder) {
    // y names x as an input before the second document defines x, so inputs can be resolved only
    // once all commodities have ids. The price true reads as 1, the inputs value 3 is no list and
    // gives no inputs, and the producer "nope" becomes 0.
    LoadDocs({json::parse(R"({"commodities": {"y": {"l10n_key": "Y", "inputs": ["x", ["zz", 2.5], "y"],
                                               "producer": "a", "price": true}}})"),
              json::parse(R"({"commodities": {"x": {"l10n_key": "X", "inputs": 3, "producer": "nope",
                                               "price": 12.5, "default_legality": [1, 4]},
                                               "w": {"l10n_key": "W", "inputs": [], "producer": "b",
                                               "price": 1, "default_legality": 0.5}}})")});
    // Economies: a before b whatever the file order.
    EXPECT_STREQ(Economy::GetEconomyById(1).name, "a");
    EXPECT_EQ(Economy::GetEconomyById(1).generation.agricultural, fixed::FromInt(2));
    EXPECT_STREQ(Economy::GetEconomyById(2).name, "b");
    EXPECT_STREQ(Economy::GetEconomyById(3).name, "NULL_ECONOMY");
    EXPECT_STREQ(Economy::GetEconomyById(0).name, "NULL_ECONOMY");

    // y comes from the first document, then w and x in key order.
    EXPECT_EQ(Economy::GetCommodityId("y"), 1u);
    EXPECT_EQ(Economy::GetCommodityId("w"), 2u);
    EXPECT_EQ(Economy::GetCommodityId("x"), 3u);
    EXPECT_EQ(Economy::GetCommodityId("nothing"), 0u);

    const Economy::Commodity& y = Economy::GetCommodityById(1);
    EXPECT_EQ(y.producer, 1u);
    EXPECT_EQ(y.price, 1.0f);
    EXPECT_EQ(y.inputs[0].id, 3u);
    EXPECT_EQ(y.inputs[0].amount, fixed::FromInt(1));
    // An unknown input keeps its amount with id 0; the third is ignored.
    EXPECT_EQ(y.inputs[1].id, 0u);
    // fixed keeps 32 fraction bits, so 2.5 is 2.5 * 2^32 = 0x280000000.
    EXPECT_EQ(y.inputs[1].amount.v, int64_t(0x280000000));
    EXPECT_EQ(y.default_legality, fixed::FromInt(1));

    const Economy::Commodity& x = Economy::GetCommodityById(3);
    EXPECT_EQ(x.producer, 0u);
    EXPECT_EQ(x.price, 12.5f);
    EXPECT_EQ(x.inputs[0].id, 0u);
    // The pair [1, 4] is a fraction: 2^32 / 4 = 0x40000000.
    EXPECT_EQ(x.default_legality.v, int64_t(0x40000000));
    // w gives a bare 0.5, which is not a pair, so the default of 1 stays.
    EXPECT_EQ(Economy::GetCommodityById(2).default_legality, fixed::FromInt(1));

    EXPECT_STREQ(Economy::GetCommodityById(4).name, "NULL_COMMODITY");
    EXPECT_EQ(Economy::GetCommodityById(0).default_legality, fixed::FromInt(1));

    json save;
    Economy::ToJson(save);
    EXPECT_EQ(save["economyData"],
              json::parse(R"({"commodity": {"y": 1, "w": 2, "x": 3}, "economy": {"a": 1, "b": 2}})"));
}

TEST_F(EconomyTest, FaultyCommodityDataIsReportedOrSkipped) {
    const json good = json::parse(R"({"l10n_key": "K", "inputs": [], "producer": "a", "price": 1})");
    // A null value removes the member instead of setting it, so json() in the table below stands
    // for a missing field.
    auto doc = [&](const char* key, const json& value) {
        json def = good;
        if (value.is_null())
            def.erase(key);
        else
            def[key] = value;
        json d;
        d["commodities"]["c"] = def;
        return d;
    };
    struct Case {
        const char* what;
        json doc;
        const char* error; // null when the load goes on
    };
    const Case cases[] = {
        {"missing price", doc("price", json()), "error building commodity data"},
        {"price as text", doc("price", "cheap"), "error building commodity data"},
        {"missing l10n_key", doc("l10n_key", json()), "error building commodity data"},
        {"no commodities member", json::object(), "error building commodity index"},
        {"document not an object", json::array(), "error building commodity index"},
        {"zero denominator", doc("default_legality", json::parse("[1, 0]")), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error) {
            try {
                LoadDocs({c.doc});
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::strncmp(e.what(), c.error, std::strlen(c.error)), 0) << e.what();
            }
        } else {
            LoadDocs({c.doc});
            // The pair [1, 0] is not divided out; the legality keeps its default of 1.
            EXPECT_EQ(Economy::GetCommodityById(1).default_legality, fixed::FromInt(1));
        }
    }
}

TEST_F(EconomyTest, CommodityDefinedTwiceKeepsTheFirst) {
    // The second c is dropped and uses up no id, so d gets 2 and its input c points at the first
    // definition.
    LoadDocs(
        {json::parse(
             R"({"commodities": {"c": {"l10n_key": "FIRST", "inputs": [], "producer": "a", "price": 1}}})"),
         json::parse(
             R"({"commodities": {"c": {"l10n_key": "SECOND", "inputs": [], "producer": "b", "price": 2},
                                              "d": {"l10n_key": "D", "inputs": ["c"], "producer": "b", "price": 3}}})")});
    ASSERT_EQ(Economy::GetCommodities().size(), 2u);
    EXPECT_STREQ(Economy::GetCommodityById(1).l10n_key, "FIRST");
    EXPECT_EQ(Economy::GetCommodityById(1).price, 1.0f);
    EXPECT_STREQ(Economy::GetCommodityById(2).name, "d");
    EXPECT_EQ(Economy::GetCommodityById(2).inputs[0].id, 1u);
}

TEST_F(EconomyTest, ConsumablesSkipBrokenEntries) {
    const json doc = json::parse(R"({"commodities": {
        "a": {"l10n_key": "A", "inputs": [], "producer": "a", "price": 1},
        "b": {"l10n_key": "B", "inputs": [], "producer": "a", "price": 1},
        "c": {"l10n_key": "C", "inputs": [], "producer": "a", "price": 1}}})");
    LoadDocs({doc}, json::parse(R"({"consumables": {"a": {"random": [2, 7]},
        "b": {"random": "lots"}, "c": {"random": [1, 3], "locally_produced_min": 0.5}, "ghost": {"random": [1, 2]}}})"));
    const auto& cons = Economy::GetConsumables();
    // b is dropped because its random is not a pair of numbers, and ghost because no commodity has
    // that name. The keys are commodity ids, so c is found at 3 although only two entries exist.
    ASSERT_EQ(cons.size(), 2u);
    EXPECT_EQ(cons.at(1).randomMin, 2);
    EXPECT_EQ(cons.at(1).randomMax, 7);
    EXPECT_EQ(cons.at(1).locallyProducedMin, fixed::FromInt(1));
    EXPECT_EQ(cons.at(3).locallyProducedMin.v, int64_t(0x80000000));

    // The second load replaces the tables: a consumables member that is not an object leaves none,
    // not the two from before.
    LoadDocs({doc}, json::parse(R"({"consumables": []})"));
    EXPECT_TRUE(Economy::GetConsumables().empty());
}

TEST_F(EconomyTest, BrokenEconomyDefinitionIsAnError) {
    json economies = kEconomies;
    economies["a"].erase("affinity");
    try {
        Economy::Load(economies, {}, json());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STRNE(std::strstr(e.what(), "Error loading economy/economies.json: "), nullptr);
    }
}

TEST_F(EconomyTest, ShippedDataLoadsCompletely) {
    InitTestFileSystem();
    Economy::Init();
    EXPECT_EQ(Economy::GetEconomies().size(), 4u);
    ASSERT_GE(Economy::GetCommodities().size(), 20u);
    for (const Economy::Commodity& c : Economy::GetCommodities()) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.producer, 0u);
        // An unknown input name keeps its amount with id 0, so a slot with id 0 and a nonzero
        // amount reveals an input that matches no commodity. Unused slots have both at zero.
        for (const auto& in : c.inputs)
            EXPECT_TRUE(in.id != 0 || in.amount == fixed());
    }
    EXPECT_FALSE(Economy::GetConsumables().empty());
}

} // namespace
