// The parts of a saved game read a piece at a time against the whole
// document the save loader reads: for every file, the parts are what the
// pattern names of that document, and null exactly where it is null.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ByteString.h"
#include "../support/SaveFiles.h"
#include "../support/TempFolder.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/JsonUtils.h"

namespace {

using Json = nlohmann::json;

// What the list of saves reads: two fields, a summary object and, for old
// saves, one field of every body.
const Json Pattern = {
    {"time", true},
    {"version", true},
    {"game_info", {{"system", true}, {"credits", true}, {"shipName", true}}},
    {"space", {{"bodies", Json::array({{{"body", {{"label", true}}}}})}}},
};

// The parts of a whole document the pattern names, walked over the built
// document: members the pattern names, every element of an array whose
// pattern is one element, scalars as they are, and a container the pattern
// does not descend into as an empty one of its kind.
Json Expected(const Json& value, const Json& pattern) {
    if (value.is_object()) {
        Json kept = Json::object();
        if (pattern.is_object())
            for (const auto& [key, member] : pattern.items())
                if (value.contains(key))
                    kept[key] = Expected(value.at(key), member);
        return kept;
    }
    if (value.is_array()) {
        Json kept = Json::array();
        if (pattern.is_array() && pattern.size() == 1)
            for (const Json& element : value)
                kept.push_back(Expected(element, pattern[0]));
        return kept;
    }
    return value;
}

std::string Cbor(const Json& document) {
    const std::vector<std::uint8_t> bytes = Json::to_cbor(document);
    return std::string(bytes.begin(), bytes.end());
}

// A save as the game lays one out, with a large part the list never needs.
Json GameLikeSave() {
    Json bodies = Json::array();
    for (int i = 0; i < 40; ++i)
        bodies.push_back({{"body", {{"label", "Body " + std::to_string(i)}, {"index_for_frame", i % 3 + 1}}},
                          {"model_body", {{"model_name", "courier"}}}});
    Json values = Json::array();
    for (int i = 0; i < 3000; ++i)
        values.push_back(i % 2 ? Json(i * 0.25) : Json("value " + std::to_string(i)));
    return {{"version", 92},
            {"time", 12345.5},
            {"game_info",
             {{"system", "Sol"}, {"credits", 1234567.875}, {"shipName", "Wanderer"}, {"ship", "courier"}}},
            {"space", {{"bodies", bodies}, {"frames", {{{"name", "root"}}}}}},
            {"player", 3},
            {"lua_modules_json", {{"values", values}, {"notes", std::string(300000, 'x')}}}};
}

Json NestedArrays(int depth) {
    Json document = Json::array();
    for (int i = 1; i < depth; ++i)
        document = Json::array({document});
    return document;
}

} // namespace

TEST(SaveParts, AreThePatternsPartsOfTheWholeDocument) {
    const Json game = GameLikeSave();
    Json old = game;
    old["version"] = 91;
    old.erase("game_info");
    Json oddKinds = game;
    oddKinds["game_info"]["system"] = {{"name", "Sol"}};
    oddKinds["game_info"]["credits"] = Json::array({1, 2});
    oddKinds["space"] = Json::array({game["space"]});
    Json summaryIsText = game;
    summaryIsText["game_info"] = "Sol";
    // Values at the bound: the root, "a" and its array, "b", and the nulls;
    // keys are not counted.
    Json full = {{"a", std::vector<Json>(10000 - 3, nullptr)}, {"b", 1}};
    Json over = full;
    over["a"].push_back(nullptr);

    const std::string gameCbor = Cbor(game);
    const std::string good = HandMadeSaveFile(game, "good");
    std::string badCrc = good;
    badCrc[badCrc.size() - 8] ^= 1;

    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"a save as the game writes one", good, true},
        {"an older save without a summary", HandMadeSaveFile(old, "old"), true},
        {"members of other kinds than asked for", HandMadeSaveFile(oddKinds, "odd"), true},
        {"a summary that is text", HandMadeSaveFile(summaryIsText, "text"), true},
        {"uncompressed CBOR", gameCbor, true},
        {"JSON text", game.dump(), true},
        {"JSON text compressed", gzip::CompressGZip(game.dump(), "t.json"), true},
        {"a document that is not an object", HandMadeSaveFile(Json::array({1, "two"}), "array"), true},
        {"values at the bound", HandMadeSaveFile(full, "full"), true},
        {"values past the bound", HandMadeSaveFile(over, "over"), false},
        {"JSON text past the bound", over.dump(), false},
        {"nesting at the bound", Cbor(NestedArrays(512)), true},
        {"nesting past the bound", Cbor(NestedArrays(513)), false},
        {"JSON text nesting past the bound", NestedArrays(513).dump(), false},
        // "time" given twice (the later value counts), an indefinite map
        // holding an indefinite array of a half, a single and a double
        // float, and a text in two chunks.
        {"indefinite lengths, floats and a key given twice",
         Bytes({0xA4, 0x64, 't',  'i',  'm',  'e',  0x01, 0x64, 't',  'i',  'm',  'e',  0xF9, 0x40, 0x00,
                0x65, 's',  'p',  'a',  'c',  'e',  0xBF, 0x66, 'b',  'o',  'd',  'i',  'e',  's',  0x9F,
                0xF9, 0x3E, 0x00, 0xFA, 0x3F, 0xA0, 0x00, 0x00, 0xFB, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44,
                0x2D, 0x18, 0xFF, 0xFF, 0x69, 'g',  'a',  'm',  'e',  '_',  'i',  'n',  'f',  'o',  0xBF,
                0x66, 's',  'y',  's',  't',  'e',  'm',  0x7F, 0x62, 'S',  'o',  0x61, 'l',  0xFF, 0xFF}),
         true},
        {"negative and wide integers",
         Cbor({{"time", -5}, {"version", 0xFFFFFFFFFFFFull}, {"player", -300000}}), true},
        {"a damaged payload CRC", badCrc, false},
        {"a cut-short file", good.substr(0, good.size() / 2), false},
        {"bytes after the document", gameCbor + Bytes({0xF6}), false},
        {"a cut-short document", gameCbor.substr(0, gameCbor.size() - 1), false},
        {"a tagged item", Bytes({0xA1, 0x64, 't', 'i', 'm', 'e', 0xC1, 0x01}), false},
        {"an undefined value", Bytes({0xA1, 0x64, 't', 'i', 'm', 'e', 0xF7}), false},
        {"a reserved head", Bytes({0xA1, 0x64, 't', 'i', 'm', 'e', 0x1C}), false},
        {"an integer of indefinite length", Bytes({0xA1, 0x64, 't', 'i', 'm', 'e', 0x1F}), false},
        {"a string chunk of indefinite length",
         Bytes({0xA1, 0x64, 't', 'i', 'm', 'e', 0x7F, 0x7F, 0xFF, 0xFF}), false},
        {"a key that is no text", Bytes({0xA1, 0x44, 't', 'i', 'm', 'e', 0x01}), false},
        {"a map's end where a value is due", Bytes({0xBF, 0x64, 't', 'i', 'm', 'e', 0xFF}), false},
        {"a stray break", Bytes({0x81, 0xFF}), false},
        {"an empty file", "", false},
        {"a text file", "These are my notes, not a save.\n", false},
        {"JSON text after blanks", " " + game.dump(), false},
        {"an empty payload", gzip::CompressGZip("", "empty.json"), false},
    };

    TempFolder folder;
    FileSystem::FileSourceFS files(folder.Path().string());
    const JsonUtils::SaveFileLimits limits{size_t(1) << 24, 10000, 512};
    for (const Case& c : cases) {
        folder.Write("save", c.bytes);
        const Json whole = JsonUtils::LoadJsonSaveFile("save", files, limits);
        ASSERT_EQ(whole.is_null(), !c.loads) << c.what;
        const Json parts = JsonUtils::LoadJsonSaveParts("save", files, limits, Pattern);
        if (whole.is_null())
            EXPECT_TRUE(parts.is_null()) << c.what << ": " << parts.dump();
        else
            EXPECT_EQ(parts, Expected(whole, Pattern)) << c.what;
    }
    // Neither reads a missing file or one outside its source.
    for (const char* path : {"missing", "../save"})
        EXPECT_TRUE(JsonUtils::LoadJsonSaveParts(path, files, limits, Pattern).is_null()) << path;
}
