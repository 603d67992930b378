#include "core/JsonUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>

#include "../support/SaveFiles.h"
#include "../support/TempFolder.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SavedBodies.h"
#include "core/SavedGameExceptions.h"

using Json = nlohmann::json;

namespace {

struct PatchCase {
    const char* what;
    const char* document;
    const char* patch;
    const char* expected;
};

} // namespace

TEST(JsonPatch, MergesMembersAndPointers) {
    const PatchCase cases[] = {
        {"null inside an object removes", R"({"a":{"b":1,"c":2}})", R"({"a":{"b":null}})",
         R"({"a":{"c":2}})"},
        {"null at the top level stays", R"({"a":{"b":1,"c":2}})", R"({"a":null})", R"({"a":null})"},
        {"whole document through $", R"({"a":1,"b":2})", R"({"$":{"a":null}})", R"({"b":2})"},
        {"append with -", R"({"list":[1]})", R"({"$/list/-":5})", R"({"list":[1,5]})"},
        {"index past the end", R"({"list":[1]})", R"({"$/list/3":5})", R"({"list":[1,null,null,5]})"},
        {"objects made on the way", R"({})", R"({"$/new/key":1})", R"({"new":{"key":1}})"},
        {"arrays made for indices", R"({})", R"({"$/n/x/2":1})", R"({"n":{"x":[null,null,1]}})"},
        {"arrays are replaced whole", R"({"l":[1,2,3]})", R"({"l":[9]})", R"({"l":[9]})"},
        {"element merge", R"({"s":[{"n":"a","m":1}]})", R"({"$/s/0":{"m":2}})", R"({"s":[{"n":"a","m":2}]})"},
        {"escapes", R"({})", R"({"$/a~1b":1,"$/m~0n":2})", R"({"a/b":1,"m~n":2})"},
        {"pointer member first", R"({"a":{"x":1}})", R"({"$/a":{"y":2},"a":{"z":3}})",
         R"({"a":{"x":1,"y":2,"z":3}})"},
        {"plain member after pointer", R"({})", R"({"$/a":5,"a":6})", R"({"a":6})"},
    };
    for (const auto& c : cases) {
        Json document = Json::parse(c.document);
        EXPECT_TRUE(JsonUtils::ApplyJsonPatch(document, Json::parse(c.patch))) << c.what;
        EXPECT_EQ(document, Json::parse(c.expected)) << c.what << ": " << document.dump();
    }
}

TEST(JsonPatch, BadPointersAreSkippedAndLeaveTheDocumentAlone) {
    const char* const bad[] = {
        R"({"$a":1})",
        R"({"$/x~2":1})",
        R"({"$/list/01":1})",
        R"({"$/list/x":1})",
        R"({"$/list/999999999":1})",
        R"({"$/list/99999999999999999999999":1})",
        R"({"$/num/b":1})",
        R"({"$/str/0":1})",
        R"({"$/new/01":1})",
        R"({"$/fresh/5000/x":1})",
    };
    const Json original = Json::parse(R"({"list":[1,2],"num":3,"str":"s"})");
    for (const char* patch : bad) {
        Json document = original;
        EXPECT_TRUE(JsonUtils::ApplyJsonPatch(document, Json::parse(patch))) << patch;
        EXPECT_EQ(document, original) << patch;
    }
    // The good members of a patch still apply.
    Json document = original;
    JsonUtils::ApplyJsonPatch(document, Json::parse(R"({"$/num/b":1,"$/list/0":7,"z":true})"));
    EXPECT_EQ(document, Json::parse(R"({"list":[7,2],"num":3,"str":"s","z":true})"));

    Json array = Json::array();
    EXPECT_FALSE(JsonUtils::ApplyJsonPatch(array, Json::parse(R"({"a":1})")));
    EXPECT_FALSE(JsonUtils::ApplyJsonPatch(document, Json::array()));
    EXPECT_EQ(array, Json::array());
}

namespace {

// Three data folders stacked like a mod, the user's data and the install data.
class DataFilesTest : public testing::Test {
protected:
    TempFolder mod, user, install;
    FileSystem::FileSourceFS modSource{mod.Path().string()}, userSource{user.Path().string()},
        installSource{install.Path().string()};
    void SetUp() override {
        FileSystem::gameDataFiles.AppendSource(&userSource);
        FileSystem::gameDataFiles.AppendSource(&installSource);
        FileSystem::gameDataFiles.PrependSource(&modSource);
    }
    void TearDown() override {
        for (FileSystem::FileSource* source :
             std::initializer_list<FileSystem::FileSource*>{&modSource, &userSource, &installSource})
            FileSystem::gameDataFiles.RemoveSource(source);
    }
};

} // namespace

TEST_F(DataFilesTest, PatchesOfEverySourceApplyInOrder) {
    install.Write("ships/a.json", R"({"name":"A","speed":1,"mass":10})");
    mod.Write("ships/a.json.patch", R"({"speed":2,"mass":20})");
    user.Write("ships/a.json.patch", R"({"colour":"red"} broken)");
    install.Write("ships/a.json.patch", R"({"speed":3})");

    const Json ship = JsonUtils::LoadJsonDataFile("ships/a.json");
    EXPECT_EQ(ship, Json::parse(R"({"name":"A","speed":3,"mass":20})"));
    EXPECT_EQ(JsonUtils::LoadJsonDataFile("ships/a.json", false)["speed"], 1);

    mod.Write("ships/missing.json.patch", R"({"speed":2})");
    EXPECT_TRUE(JsonUtils::LoadJsonDataFile("ships/missing.json").is_null());
    install.Write("ships/broken.json", R"({"name":)");
    install.Write("ships/broken.json.patch", R"({"name":"x"})");
    EXPECT_TRUE(JsonUtils::LoadJsonDataFile("ships/broken.json").is_null());
    EXPECT_TRUE(JsonUtils::LoadJsonDataFile("../outside.json").is_null());
}

TEST_F(DataFilesTest, BrokenFilesAreReportedWithTheirSource) {
    std::vector<std::string> warnings;
    ScopedConnection listen(Log::GetLog().listeners.connect(
        [&warnings](Time::DateTime, Log::Severity level, std::string_view text) {
            if (level == Log::Severity::Warning)
                warnings.emplace_back(text);
        }));
    const auto warned = [&warnings](const std::string& a, const std::string& b) {
        for (const std::string& w : warnings)
            if (w.find(a) != std::string::npos && w.find(b) != std::string::npos)
                return true;
        return false;
    };
    // A number beyond a double is refused like a syntax error, not thrown on.
    mod.Write("ships/huge.json", R"({"hull_mass":1e400})");
    EXPECT_TRUE(JsonUtils::LoadJsonDataFile("ships/huge.json").is_null());
    EXPECT_TRUE(warned(mod.Path().string() + "/ships/huge.json", "out_of_range"))
        << testing::PrintToString(warnings);

    install.Write("ships/a.json", R"({"speed":1})");
    mod.Write("ships/a.json.patch", R"([{"speed":2}])");
    user.Write("ships/a.json.patch", R"({"speed":-1e999})");
    EXPECT_EQ(JsonUtils::LoadJsonDataFile("ships/a.json"), Json::parse(R"({"speed":1})"));
    EXPECT_TRUE(warned(mod.Path().string() + "/ships/a.json.patch", "not an object"));
    EXPECT_TRUE(warned(user.Path().string() + "/ships/a.json.patch", "out_of_range"));
}

TEST_F(DataFilesTest, AModFileHidesTheInstalledOne) {
    install.Write("a.json", R"({"from":"install"})");
    mod.Write("a.json", R"({"from":"mod"})");
    EXPECT_EQ(JsonUtils::LoadJsonDataFile("a.json")["from"], "mod");
    EXPECT_TRUE(JsonUtils::LoadJson({}).is_null());
}

namespace {

class SaveFileTest : public testing::Test {
protected:
    TempFolder folder;
    FileSystem::FileSourceFS source{folder.Path().string()};
    // Ten values: the object, "version", the array, the body, its two members
    // and the three numbers of "pos", "name".
    const Json document =
        Json::parse(R"({"version":92,"bodies":[{"index_for_frame":1,"pos":[1.5,-2,3]}],"name":"é"})");
    const JsonUtils::SaveFileLimits roomy{size_t(1) << 20, 1000, 64};

    // Writes the whole document as a save writes it: its space's "bodies"
    // as the list, the rest as the document.
    bool WriteSave(const Json& whole, const std::string& name, const std::string& path,
                   const JsonUtils::SaveFileLimits& limits) {
        Json rest = whole;
        SavedBodies bodies;
        for (Json& record : rest["space"]["bodies"])
            bodies.Add(std::move(record));
        rest["space"].erase("bodies");
        return JsonUtils::WriteJsonSaveFile(rest, bodies, name, source, path, limits);
    }
    bool WriteSave(const Json& whole, const std::string& name, const std::string& path) {
        return WriteSave(whole, name, path, RoomySaveLimits);
    }
};

} // namespace

TEST_F(SaveFileTest, WritesAndReadsTheContainer) {
    folder.MakeDir("savefiles");
    const Json saved = {{"space", {{"bodies", document["bodies"]}, {"frame", 1}}}, {"version", 92}};
    ASSERT_TRUE(WriteSave(saved, "my save", "savefiles/my save"));
    const std::string bytes = folder.Read("savefiles/my save");
    ASSERT_TRUE(gzip::IsGZip(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes.substr(10, 13), std::string("my save.json\0", 13));
    const std::string payload = gzip::DecompressGZip(bytes.data(), bytes.size());
    EXPECT_EQ(Json::from_cbor(payload), saved);
    EXPECT_EQ(JsonUtils::LoadJsonSaveFile("savefiles/my save", source, roomy), saved);

    // A failed write keeps the old save.
    EXPECT_FALSE(WriteSave(saved, "x", "savefiles/../../x"));
    folder.MakeDir("savefiles/dir");
    EXPECT_FALSE(WriteSave(saved, "x", "savefiles/dir"));
    EXPECT_EQ(JsonUtils::LoadJsonSaveFile("savefiles/my save", source, roomy), saved);
}

// The save is encoded, compressed and written in pieces; its file must be the
// one the whole CBOR form compressed in one piece gives. Many body-like
// entries make the CBOR and the member cross the writers' 64 KiB buffers.
TEST_F(SaveFileTest, StreamedSaveIsTheWholeBufferSaveByteForByte) {
    Json big = document;
    for (int i = 0; i < 4000; ++i)
        big["space"]["bodies"].push_back(
            {{"index_for_frame", i},
             {"label", "Ship " + std::to_string(i * 7919 % 10007)},
             {"pos", {i * 1.25, -i * 0.5, 1e9 / (i + 1)}},
             {"properties", {{"fuel", i % 100}, {"name", std::string(i % 40, 'x')}}}});
    const std::vector<std::uint8_t> cbor = Json::to_cbor(big);
    ASSERT_GT(cbor.size(), 3u * 65536);
    const std::string expected = gzip::CompressGZip(std::string(cbor.begin(), cbor.end()), "big save.json");
    ASSERT_GT(expected.size(), 65536u);

    ASSERT_TRUE(WriteSave(big, "big save", "big save"));
    EXPECT_EQ(folder.Read("big save"), expected);
}

TEST_F(SaveFileTest, ReadsEveryPayloadFormAndRefusesBadOnes) {
    const std::vector<std::uint8_t> cbor = Json::to_cbor(document);
    const std::string cborText(cbor.begin(), cbor.end());
    const std::string gz = gzip::CompressGZip(cborText, "s.json");
    std::string deep(100000, char(0x81)); // arrays of one element, nested
    deep += char(0x01);
    const std::pair<std::string, bool> cases[] = {
        {document.dump(), true},
        {cborText, true},
        {gzip::CompressGZip(document.dump(), "s.json"), true},
        {gz, true},
        {"\xEF\xBB\xBF" + document.dump(), false},
        {" " + document.dump(), false},
        {gz.substr(0, gz.size() - 10), false},
        {cborText.substr(0, cborText.size() - 3), false},
        {std::string("\xc1\x01", 2), false}, // a tagged item
        {deep, false},
        {"", false},
    };
    int i = 0;
    for (const auto& [contents, loads] : cases) {
        const std::string name = "save" + std::to_string(i++);
        folder.Write(name, contents);
        const Json loaded = JsonUtils::LoadJsonSaveFile(name, source, roomy);
        if (loads)
            EXPECT_EQ(loaded, document) << name;
        else
            EXPECT_TRUE(loaded.is_null()) << name;
    }
    EXPECT_TRUE(JsonUtils::LoadJsonSaveFile("missing", source, roomy).is_null());
    EXPECT_TRUE(JsonUtils::LoadJsonSaveFile("../escape", source, roomy).is_null());
}

// A save is refused past its limits, before the memory is taken: the stored
// file, its inflated payload and the values of its document, each loading at
// its limit and refused one below. The padded text compresses to a member far
// smaller than its payload, as a decompression bomb does.
TEST_F(SaveFileTest, RefusesSavesPastTheirLimits) {
    const std::vector<std::uint8_t> cbor = Json::to_cbor(document);
    const std::string cborText(cbor.begin(), cbor.end());
    const std::string padded = document.dump() + std::string(5000, ' ');
    const std::string bomb = gzip::CompressGZip(padded, "s.json");
    ASSERT_LT(bomb.size(), 200u);
    struct Case {
        const char* name;
        std::string contents;
        JsonUtils::SaveFileLimits limits;
        bool loads;
    };
    const Case cases[] = {
        {"file at the limit", cborText, {cborText.size(), 10, 8}, true},
        {"file past the limit", cborText, {cborText.size() - 1, 10, 8}, false},
        {"inflated at the limit", bomb, {padded.size(), 10, 8}, true},
        {"inflated past the limit", bomb, {padded.size() - 1, 10, 8}, false},
        {"CBOR past the values", cborText, {cborText.size(), 9, 8}, false},
        {"text past the values", padded, {padded.size(), 9, 8}, false},
        {"text at the values", padded, {padded.size(), 10, 8}, true},
    };
    for (const Case& c : cases) {
        folder.Write("limited", c.contents);
        const Json loaded = JsonUtils::LoadJsonSaveFile("limited", source, c.limits);
        if (c.loads)
            EXPECT_EQ(loaded, document) << c.name;
        else
            EXPECT_TRUE(loaded.is_null()) << c.name;
    }

    // An array of a million nulls is two bytes of header and a megabyte of
    // items, but would be sixteen megabytes as a document: refused at the
    // limit, not at the end.
    std::string nulls("\x9a\x00\x0f\x42\x40", 5);
    nulls.append(1000000, char(0xf6));
    folder.Write("nulls", nulls);
    EXPECT_TRUE(JsonUtils::LoadJsonSaveFile("nulls", source, {nulls.size(), 999999, 8}).is_null());
    const Json all = JsonUtils::LoadJsonSaveFile("nulls", source, {nulls.size(), 1000001, 8});
    EXPECT_EQ(all.size(), 1000000u);
}

// The writer writes what its loader takes and nothing else: each document
// is written and loaded whole with one bound set to exactly what it holds,
// and with that bound one less both refuse it, the refused write leaving
// the old save of its name as it was and no file of its own. The values
// and nesting are the documents' own, counted by hand: each holds the
// document, "space", its "bodies", "frame" and "version" (5 values, nested
// 3 deep). The records take the CBOR past the writer's 64 KiB pieces; the
// noise compresses to more bytes than it has, so that only the stored file
// passes its bound.
TEST_F(SaveFileTest, WritesWhatItsLoaderTakesAndNothingElse) {
    using Bound = SavedGamePastBoundException::Bound;
    const Json base = {{"space", {{"bodies", Json::array()}, {"frame", 1}}}, {"version", 92}};
    const auto with = [&base](const char* key, Json value) {
        Json whole = base;
        whole[key] = std::move(value);
        return whole;
    };
    std::string noise(4000, ' ');
    std::uint32_t x = 1;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    Json numbers = Json::array();
    for (int i = 0; i < 1000; ++i)
        numbers.push_back(i / 7.0);
    Json deep = Json::array();
    for (int i = 1; i < 10; ++i)
        deep = Json::array({std::move(deep)});
    Json manyBodies = base;
    for (int i = 0; i < 4000; ++i)
        manyBodies["space"]["bodies"].push_back({{"pos", {i * 0.1, -i, 1.5}}});
    const auto payload = [](const Json& whole) { return Json::to_cbor(whole).size(); };
    const Json noisy = with("noise", noise);
    ASSERT_TRUE(WriteSave(noisy, "s", "measured"));
    const size_t stored = folder.Read("measured").size();
    ASSERT_GT(stored, payload(noisy));
    std::filesystem::remove(folder / "measured");

    const struct {
        const char* what;
        Json whole;
        Bound bound;
        size_t exactly;
    } cases[] = {
        {"payload", with("notes", std::string(100000, 'a')), Bound::Bytes, 0},
        {"stored file", noisy, Bound::Bytes, stored},
        {"values of one list", with("wide", numbers), Bound::Values, 5 + 1 + 1000},
        {"values of the records", manyBodies, Bound::Values, 5 + 4000 * (1 + 1 + 3)},
        {"nesting", with("deep", deep), Bound::Nesting, 1 + 10},
        {"nesting of the records", manyBodies, Bound::Nesting, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JsonUtils::SaveFileLimits held = RoomySaveLimits;
        size_t& bound = c.bound == Bound::Bytes    ? held.bytes
                        : c.bound == Bound::Values ? held.values
                                                   : held.nesting;
        bound = c.exactly ? c.exactly : payload(c.whole);
        ASSERT_TRUE(WriteSave(c.whole, "s", "kept", held));
        EXPECT_EQ(JsonUtils::LoadJsonSaveFile("kept", source, held), c.whole);
        const std::string kept = folder.Read("kept");

        --bound;
        try {
            WriteSave(c.whole, "s", "kept", held);
            ADD_FAILURE() << "written past the bound";
        } catch (const SavedGamePastBoundException& e) {
            EXPECT_EQ(e.bound, c.bound);
            EXPECT_EQ(e.limit, bound);
        }
        EXPECT_EQ(folder.Read("kept"), kept);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
        EXPECT_TRUE(JsonUtils::LoadJsonSaveFile("kept", source, held).is_null());
    }
}
