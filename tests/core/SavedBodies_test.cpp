#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/SaveFiles.h"
#include "../support/TempFolder.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "core/SavedBodies.h"

using Json = nlohmann::json;

namespace {

// A record with that many keys "k000", "k001", ...: enough of them move the
// map head to its longer forms once the components are counted in.
Json ManyKeys(int count) {
    Json record = Json::object();
    for (int i = 0; i < count; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "k%03d", i);
        record[key] = i;
    }
    return record;
}

struct Listed {
    const char* what;
    Json record;
    Json components; // null: none
};

// Records around every place "lua_components" can take among the keys, and
// heads of each length nlohmann's encoder picks.
std::vector<Listed> ListedCases() {
    const Json components = {{"notes", {{"ref", 1234}, {"table", {"who", "me"}}}}, {"n", 2.5}};
    return {
        {"empty", Json::object(), nullptr},
        {"empty with components", Json::object(), components},
        {"keys before", {{"body", {{"pos", {1.5, -2, 3}}}}, {"body_type", 5}}, components},
        {"keys after", {{"model_body", true}, {"ship", {{"fuel", 0.25}}}}, components},
        {"keys on both sides",
         {{"body", 1}, {"lua_component", "a"}, {"lua_components_x", "b"}, {"ship", nullptr}},
         components},
        {"keys on both sides, none added", {{"body", 1}, {"ship", "x"}}, nullptr},
        {"not in space", {{"is_not_in_space", true}}, nullptr},
        {"23 keys and components", ManyKeys(23), components},
        {"255 keys and components", ManyKeys(255), components},
        {"long keys and texts",
         {{std::string(24, 'a'), std::string(23, 'x')},
          {std::string(256, 'm'), std::string(70000, 'y')},
          {std::string(65536, 'z'), "é"}},
         {{std::string(300, 'c'), std::string(255, 'v')}}},
    };
}

std::string Written(const SavedBodies& list) {
    std::vector<std::uint8_t> bytes;
    list.WriteCbor(std::make_shared<nlohmann::detail::output_vector_adapter<std::uint8_t>>(bytes));
    return std::string(bytes.begin(), bytes.end());
}

std::string Cbor(const Json& value) {
    const std::vector<std::uint8_t> bytes = Json::to_cbor(value);
    return std::string(bytes.begin(), bytes.end());
}

// The list filled as a save fills it: every record, then the components.
void Fill(const std::vector<Listed>& cases, SavedBodies& list) {
    for (const Listed& c : cases)
        list.Add(Json(c.record));
    for (size_t i = 0; i < cases.size(); ++i)
        if (!cases[i].components.is_null())
            list.AddComponents(i, Json(cases[i].components));
}

// The array a save document holds for the cases, made without the list:
// each record with its components as "lua_components".
Json Array(const std::vector<Listed>& cases) {
    Json array = Json::array();
    for (const Listed& c : cases) {
        Json record = c.record;
        if (!c.components.is_null())
            record["lua_components"] = c.components;
        array.push_back(std::move(record));
    }
    return array;
}

} // namespace

// The encoded list must be byte for byte what the JSON library writes for
// the array a save document holds.
TEST(SavedBodies, EncodedListIsTheLibrarysEncodingOfTheArray) {
    for (const Listed& c : ListedCases()) {
        SCOPED_TRACE(c.what);
        SavedBodies encoded;
        Fill({c}, encoded);
        EXPECT_EQ(encoded.Count(), 1u);
        EXPECT_EQ(Written(encoded), Cbor(Array({c})));
    }
    // Lists of 0, 30 and 300 records: each length of the array's head.
    for (int repeats : {0, 3, 30}) {
        SCOPED_TRACE(repeats);
        std::vector<Listed> cases;
        for (int i = 0; i < repeats; ++i)
            for (const Listed& c : ListedCases())
                cases.push_back(c);
        SavedBodies encoded;
        Fill(cases, encoded);
        EXPECT_EQ(Written(encoded), Cbor(Array(cases)));
    }

    // A record larger than the blocks the list keeps its bytes in, between
    // small ones with components.
    {
        const Json small = {{"body", 1}, {"ship", 2}};
        const std::vector<Listed> cases = {{"small", small, {{"a", 1}}},
                                           {"large", {{"body", std::string(3 << 20, 'x')}}, {{"b", 2}}},
                                           {"small again", small, {{"c", 3}}}};
        SavedBodies encoded;
        Fill(cases, encoded);
        EXPECT_EQ(Written(encoded), Cbor(Array(cases)));
    }

    SavedBodies encoded;
    EXPECT_THROW(encoded.Add(Json::array()), std::invalid_argument);
    EXPECT_THROW(encoded.AddComponents(0, Json::object()), std::out_of_range);
}

// A save file written from a document without its bodies and the list is the
// whole document's CBOR form in one gzip member.
TEST(SavedBodies, SaveFileWithTheListIsTheWholeDocumentsFile) {
    TempFolder folder;
    FileSystem::FileSourceFS source(folder.Path().string());
    std::vector<Listed> cases;
    for (int i = 0; i < 40; ++i)
        for (const Listed& c : ListedCases())
            cases.push_back(c);
    // "space" keys before and after "bodies"; documents with keys around "space".
    const Json documents[] = {
        {{"space", {{"frame", {{"radius", 1e12}}}, {"star_system", {0, 0, 0, 2}}}}},
        {{"a", 1}, {"space", {{"all", 1}, {"frame", 2}}}, {"version", 92}},
        {{"space", {{"all", 1}, {"before", 2}}}},
        {{"space", Json::object()}},
    };
    for (const Json& document : documents) {
        SCOPED_TRACE(document.dump());
        Json whole = document;
        whole["space"]["bodies"] = Array(cases);
        SavedBodies encoded;
        Fill(cases, encoded);
        ASSERT_TRUE(
            JsonUtils::WriteJsonSaveFile(document, encoded, "whole", source, "pieced", RoomySaveLimits));
        EXPECT_EQ(folder.Read("pieced"), gzip::CompressGZip(Cbor(whole), "whole.json"));
    }

    // A document the list cannot go into writes nothing.
    SavedBodies empty;
    for (const Json& document :
         {Json::object(), Json({{"space", 1}}), Json({{"space", {{"bodies", 1}}}}), Json::array()}) {
        SCOPED_TRACE(document.dump());
        EXPECT_THROW(JsonUtils::WriteJsonSaveFile(document, empty, "x", source, "refused", RoomySaveLimits),
                     std::invalid_argument);
        EXPECT_FALSE(std::filesystem::exists(folder / "refused"));
    }
}
