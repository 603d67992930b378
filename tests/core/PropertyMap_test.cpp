/*
 * Checks a hash map from names to typed values: how it grows, what it gives for null and missing
 * keys, and how it goes to JSON and back. Values go in through Set, LoadFromJson or a
 * NumberWriter, and are mostly read back through the local Get helper. An entry is found by the
 * key's hash alone, so two names with one hash act as one key. The last three tests cover
 * NumberWriter, which remembers its value's place between writes and so has to notice what others
 * do to the map.
 */
#include "core/PropertyMap.h"

#include "core/SavedGameCorruptException.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

using nlohmann::json;

namespace {
// Returns a reference into the map, so use it before the next Set, which may move the entries. A
// missing key and a stored null both give index 0; Count tells them apart.
const Property& Get(const PropertyMap& m, const StringName& key) {
    return m.GetEntry(key.hash()).value;
}
} // namespace

TEST(PropertyMap, GrowsAtEightyPercentBeforeLookingUp) {
    PropertyMap m;
    EXPECT_EQ(m.SlotCount(), 0u);
    EXPECT_EQ(Get(m, "anything").index(), 0u); // never held a value
    m.Set("key0", 0.0);
    EXPECT_EQ(m.SlotCount(), 32u);
    // Adds 24 keys to key0. The last one goes in while the map holds 24 entries, still below the
    // threshold, so 32 slots remain.
    for (int i = 1; i < 25; ++i)
        m.Set(StringName("key" + std::to_string(i)), int64_t(i));
    EXPECT_EQ(m.Count(), 25u);
    EXPECT_EQ(m.SlotCount(), 32u);

    // The copy takes the growth, leaving m at 25 entries in 32 slots for the next step.
    PropertyMap replaced = m;
    replaced.Set("key3", true); // an existing key at the threshold still grows
    EXPECT_EQ(replaced.SlotCount(), 64u);
    EXPECT_EQ(replaced.Count(), 25u);

    m.Set("key25", 25.0); // the 26th key
    EXPECT_EQ(m.SlotCount(), 64u);
    EXPECT_EQ(m.Count(), 26u);
    // Starts at 1 because key0 holds a double, on which std::get<int64_t> would throw.
    for (int i = 1; i < 25; ++i)
        EXPECT_EQ(std::get<int64_t>(Get(m, StringName("key" + std::to_string(i)))), i);
}

TEST(PropertyMap, NullValuesKeepTheirSlotAndClearEmptiesAll) {
    PropertyMap m;
    m.Set("label", std::string("Station"));
    // Setting null stores an entry rather than removing the key, so it is counted and visited
    // below.
    m.Set("gone", Property());
    EXPECT_EQ(Get(m, "gone").index(), 0u);
    EXPECT_EQ(m.Count(), 2u);
    int visited = 0;
    for (const auto& e : m) {
        ++visited;
        EXPECT_TRUE(e.key == StringName("label") || e.key == StringName("gone"));
    }
    EXPECT_EQ(visited, 2);
    // Text set as std::string is held as a StringName, so that is the type to ask for.
    EXPECT_EQ(std::get<StringName>(Get(m, "label")).sv(), "Station");

    m.Clear();
    EXPECT_EQ(m.SlotCount(), 32u);
    EXPECT_EQ(m.Count(), 0u);
    EXPECT_EQ(Get(m, "label").index(), 0u);
    EXPECT_EQ(m.begin(), m.end());
}

TEST(PropertyMap, KeysWithEqualHashShareAnEntryAndHashZeroIsStored) {
    // Both hash to 0x92c402be, and "key_naeeyaX" to 0 (Python FNV-1a search;
    // checked by vector_hash_model.py beside this file).
    ASSERT_EQ(StringName::Hash("k32728"), 0x92c402beu);
    ASSERT_EQ(StringName::Hash("k261234"), 0x92c402beu);
    ASSERT_EQ(StringName::Hash("key_naeeyaX"), 0u);
    PropertyMap m;
    m.Set("k32728", 1.0);
    // The second name finds the first one's entry by hash and replaces both its value and its
    // name.
    m.Set("k261234", 2.0);
    EXPECT_EQ(m.Count(), 1u);
    EXPECT_EQ(std::get<double>(Get(m, "k32728")), 2.0);
    EXPECT_EQ(m.GetEntry(0x92c402beu).key.sv(), "k261234"); // the last name stored

    // Hash 0 is a valid key and must not be taken for an empty slot.
    m.Set("key_naeeyaX", int64_t(7));
    EXPECT_EQ(m.Count(), 2u);
    EXPECT_EQ(std::get<int64_t>(Get(m, "key_naeeyaX")), 7);
    EXPECT_EQ(m.begin()->key.sv(), "key_naeeyaX");
    json saved;
    m.SaveToJson(saved);
    EXPECT_EQ(saved["key_naeeyaX"], json::parse(R"(["int", 7])"));
    PropertyMap loaded;
    loaded.LoadFromJson(saved);
    EXPECT_EQ(std::get<int64_t>(Get(loaded, "key_naeeyaX")), 7);
    // The two names with one hash were saved as one member, so two entries come back, not three.
    EXPECT_EQ(loaded.Count(), 2u);
}

TEST(PropertyMap, NumbersChangeInPlaceAndOtherKindsAreNotNumbers) {
    PropertyMap m;
    EXPECT_EQ(m.FindNumber(StringName("fuel").hash()), nullptr); // an empty map
    m.Set("fuel", 80.0);
    m.Set("key_naeeyaX", 1.0); // hash 0
    m.Set("count", int64_t(3));
    m.Set("label", std::string("80"));
    m.Set("none", Property());

    // The pointer leads into the map itself, so writing through it changes the value without a
    // Set.
    double* fuel = m.FindNumber(StringName("fuel").hash());
    ASSERT_NE(fuel, nullptr);
    *fuel = 79.5;
    EXPECT_EQ(std::get<double>(Get(m, "fuel")), 79.5);
    double* zero = m.FindNumber(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(*zero, 1.0);
    // An integer, the text "80", a null and a missing key all give nullptr: nothing is converted,
    // and the count below shows that the lookup adds no entry.
    for (const char* other : {"count", "label", "none", "absent"})
        EXPECT_EQ(m.FindNumber(StringName(other).hash()), nullptr) << other;
    EXPECT_EQ(m.Count(), 5u);
}

TEST(PropertyMap, JsonFormOfEveryKind) {
    PropertyMap m;
    m.Set("a", 1.5);
    m.Set("b", true);
    m.Set("c", std::string("x"));
    json out;
    m.SaveToJson(out);
    EXPECT_EQ(out, json::parse(R"({"a": ["num", 1.5], "b": ["bool", true], "c": ["str", "x"]})"));

    m.Set("i", int64_t(-7));
    m.Set("v2", vector2d(0.5, -1));
    m.Set("v3", vector3d(1, 0, 0));
    m.Set("zero", vector3d(0, 0, 0));
    m.Set("col", Color4ub(1, 2, 3, 4));
    m.Set("q", Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    m.Set("qi", Quaternionf::Identity);
    m.Set("nothing", Property());
    m.SaveToJson(out);
    // A null after the tag stands for the zero vector or the identity quaternion, while a null
    // property has no tag at all. The components of a vec3 are integers inside one string: 1
    // becomes 4607182418800017408 and 0 stays 0.
    const json expected = json::parse(R"J({
        "a": ["num", 1.5], "b": ["bool", true], "c": ["str", "x"], "i": ["int", -7],
        "v2": ["vec2", [0.5, -1.0]], "v3": ["vec3", "(4607182418800017408,0,0)"], "zero": ["vec3", null],
        "col": ["color", [1, 2, 3, 4]], "q": ["quat", [0.5, 0.5, 0.5, 0.5]], "qi": ["quat", null],
        "nothing": null
})J");
    EXPECT_EQ(out, expected);

    PropertyMap back;
    back.LoadFromJson(out);
    EXPECT_EQ(back.Count(), m.Count());
    for (const auto& e : m)
        EXPECT_EQ(Get(back, e.key), e.value) << e.key.sv();
}

TEST(PropertyMap, LoadingOddValuesGivesNullEntries) {
    const json in = json::parse(R"({
        "tag": ["colour", [1, 2, 3, 4]], "first": [1, 2], "long": ["num", 1, 2], "plain": "text",
        "empty": ["", 3], "z": ["vec3", null], "q": ["quat", null]})");
    PropertyMap m;
    m.Set("old", 1.0);
    m.LoadFromJson(in);
    EXPECT_EQ(m.Count(), 7u); // every member is inserted, "old" is gone
    // An unknown tag, a first element that is no string, a third element, bare text and an empty
    // tag keep their keys with null values instead of failing the load.
    for (const char* key : {"tag", "first", "long", "plain", "empty"})
        EXPECT_EQ(Get(m, key).index(), 0u) << key;
    EXPECT_EQ(std::get<vector3d>(Get(m, "z")), vector3d(0, 0, 0));
    EXPECT_EQ(std::get<Quaternionf>(Get(m, "q")), Quaternionf::Identity);

    // A document that is not an object empties the map without an exception.
    m.LoadFromJson(json::array({1, 2}));
    EXPECT_EQ(m.Count(), 0u);

    // A known tag with a payload of the wrong kind throws instead of giving null. 1e300 is a
    // number, but far outside the int64_t range.
    for (const char* bad : {R"({"x": ["num", "1"]})", R"({"x": ["bool", 1]})", R"({"x": ["int", 1e300]})",
                            R"({"x": ["color", {"r": 1}]})", R"({"x": ["str", 5]})"}) {
        EXPECT_THROW(m.LoadFromJson(json::parse(bad)), json::type_error) << bad;
    }
}

TEST(PropertyMap, NestedMapsAreSharedAndDepthIsCapped) {
    PropertyMap m;
    m.LoadFromJson(json::parse(R"({"inner": ["map", {"n": ["int", 3]}]})"));
    // Refers into m's entry, so it must not be used once m is loaded again below.
    const auto& inner = std::get<RefCountedPtr<PropertyMap>>(Get(m, "inner"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->GetRefCount(), 1);
    EXPECT_EQ(std::get<int64_t>(Get(*inner, "n")), 3);
    // Copying a Property copies the pointer, not the nested map, so the count goes from 1 to 2.
    Property copy = Get(m, "inner");
    EXPECT_EQ(inner->GetRefCount(), 2);
    json out;
    m.SaveToJson(out);
    EXPECT_EQ(out, json::parse(R"({"inner": ["map", {"n": ["int", 3]}]})"));

    // Built by moving, so even a very deep document costs no recursion here.
    auto nested = [](int depth) {
        // Each round wraps the result in one more level: depth 0 gives {} and depth 1 gives {"m":
        // ["map", {}]}.
        json j = json::object();
        for (int i = 0; i < depth; ++i) {
            json pair = json::array();
            pair.push_back("map");
            pair.push_back(std::move(j));
            j = json::object();
            j["m"] = std::move(pair);
        }
        return j;
    };
    // The root is not counted: MaxJsonDepth maps below it still load, and one more throws.
    EXPECT_NO_THROW(m.LoadFromJson(nested(PropertyMap::MaxJsonDepth)));
    EXPECT_THROW(m.LoadFromJson(nested(PropertyMap::MaxJsonDepth + 1)), SavedGameCorruptException);
    EXPECT_THROW(m.LoadFromJson(nested(5000)), SavedGameCorruptException);
}

// A writer skips the map only while nothing else changed it: after any
// outside change its next write of the same value shows in the map again.
TEST(PropertyMap, NumberWriterRewritesAfterAnyOutsideChange) {
    const StringName fuel("fuel"), mass("fuelMassLeft");
    // Each change runs between two writes of the same values. Clearing and loading also drop the
    // mass key, so both writers must restore their entries. The in-place case goes through
    // FindNumber's pointer, with no Set to give it away.
    const struct {
        const char* what;
        void (*change)(PropertyMap& m);
    } cases[] = {
        {"nothing", [](PropertyMap&) {}},
        {"another kind", [](PropertyMap& m) { m.Set("fuel", std::string("full")); }},
        {"another number", [](PropertyMap& m) { m.Set("fuel", 7.0); }},
        {"null", [](PropertyMap& m) { m.Set("fuel", Property()); }},
        {"a number in place", [](PropertyMap& m) { *m.FindNumber(StringName("fuel").hash()) = 7.0; }},
        {"cleared", [](PropertyMap& m) { m.Clear(); }},
        {"loaded", [](PropertyMap& m) { m.LoadFromJson(json::parse(R"({"fuel": ["num", 7.0]})")); }},
    };
    for (const auto& c : cases) {
        PropertyMap m;
        PropertyMap::NumberWriter fuelWriter, massWriter;
        fuelWriter.Write(m, fuel, 80.0);
        massWriter.Write(m, mass, 8.0);
        c.change(m);
        // The other key's writer in between must not hide the change.
        massWriter.Write(m, mass, 8.0);
        fuelWriter.Write(m, fuel, 80.0);
        // get_if gives nullptr for a missing value or another kind, so a failure names its case
        // instead of throwing.
        const double* fuelValue = std::get_if<double>(&Get(m, fuel));
        const double* massValue = std::get_if<double>(&Get(m, mass));
        EXPECT_TRUE(fuelValue && *fuelValue == 80.0) << c.what;
        EXPECT_TRUE(massValue && *massValue == 8.0) << c.what;
    }
}

// Values equal as numbers but not in their bits are written: a script
// can tell -0 from 0.
TEST(PropertyMap, NumberWriterWritesEveryChangeOfBits) {
    PropertyMap m;
    PropertyMap::NumberWriter writer;
    const StringName key("fuel");
    // The run 0, -0, 0 flips the sign bit both ways while the numbers compare equal.
    for (double v : {0.0, -0.0, 0.0, 1.0, std::nan("")}) {
        writer.Write(m, key, v);
        const double stored = std::get<double>(Get(m, key));
        // Compares bits because == takes 0 and -0 as equal and NaN as unequal to itself.
        EXPECT_EQ(std::bit_cast<uint64_t>(stored), std::bit_cast<uint64_t>(v)) << v;
    }
}

// A writer keeps its value's place between writes; other writers' new keys,
// which grow the table and move every entry, send it to look again.
TEST(PropertyMap, NumberWriterFollowsItsValueWhenTheTableGrows) {
    PropertyMap m;
    const StringName fuel("fuel");
    PropertyMap::NumberWriter fuelWriter;
    fuelWriter.Write(m, fuel, 1.0);
    std::vector<PropertyMap::NumberWriter> others(100);
    for (size_t i = 0; i < others.size(); ++i) {
        others[i].Write(m, StringName("key" + std::to_string(i)), double(i));
        // Writes 2, 3, 4 and so on after the first 1, so no write repeats the last value and each
        // has to reach the map.
        fuelWriter.Write(m, fuel, double(i) + 2);
        ASSERT_EQ(std::get<double>(Get(m, fuel)), double(i) + 2) << i;
    }
    EXPECT_GT(m.SlotCount(), 100u);
}
