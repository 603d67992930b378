#include "game/SaveGameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../support/SaveFiles.h"

namespace fs = std::filesystem;

namespace {

// Saves of this test live in the user folder's "savefiles" under names of
// this process, removed afterwards.
class SaveFilesTest : public testing::Test {
protected:
    void SetUp() override { SaveGameManager::Init(); }
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(SaveGameManager::GetSaveDirectory()))
            if (entry.path().filename().string().rfind(m_prefix, 0) == 0)
                fs::remove_all(entry.path());
    }
    std::string Name(const std::string& suffix) const { return m_prefix + suffix; }
    fs::path HostPath(const std::string& name) const {
        return fs::path(SaveGameManager::GetSaveDirectory()) / name;
    }
    void WriteRaw(const std::string& name, const std::string& bytes) const {
        std::ofstream(HostPath(name), std::ios::binary) << bytes;
    }
    bool Listed(const std::string& name) const {
        const auto saves = SaveGameManager::ListSaves();
        return std::any_of(saves.begin(), saves.end(),
                           [&](const auto& info) { return info.GetName() == name; });
    }

    const std::string m_prefix = "savefiles-test-" + std::to_string(::getpid()) + "-";
};

} // namespace

TEST_F(SaveFilesTest, AllThreeEncodingsLoadAlike) {
    const nlohmann::json document = {{"version", 92}, {"time", 12.5}};
    ASSERT_TRUE(FileSystem::userFiles.WriteFileAtomic("savefiles/" + Name("gz"),
                                                      HandMadeSaveFile(document, Name("gz"))));
    WriteRaw(Name("text"), document.dump());
    const auto cbor = nlohmann::json::to_cbor(document);
    WriteRaw(Name("cbor"), std::string(cbor.begin(), cbor.end()));

    for (const char* kind : {"gz", "text", "cbor"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(SaveGameManager::CanLoadGame(Name(kind)));
        EXPECT_EQ(SaveGameManager::LoadGameToJson(Name(kind)), document);
        EXPECT_TRUE(Listed(Name(kind)));
    }
}

TEST_F(SaveFilesTest, MissingOrEscapingNamesAreNoSave) {
    fs::create_directories(HostPath(Name("folder")));
    for (const std::string& name : {Name("missing"), Name("folder"), std::string("../x"),
                                    std::string("/etc/passwd"), std::string(""), std::string("..")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SaveGameManager::CanLoadGame(name));
        EXPECT_TRUE(SaveGameManager::LoadGameToJson(name).is_null());
        EXPECT_FALSE(SaveGameManager::DeleteSave(name));
    }
    EXPECT_TRUE(fs::is_directory(HostPath(Name("folder"))));
    EXPECT_FALSE(Listed(Name("folder")));
}

TEST_F(SaveFilesTest, ListingHidesLeftoversAndDeleteRemovesOnlyTheSave) {
    WriteRaw(Name("kept"), "{}");
    WriteRaw(Name("kept") + ".tmp-Ab12Cd", "{");
    WriteRaw(Name("kept") + ".tmp-notes", "{}");
    EXPECT_TRUE(Listed(Name("kept")));
    EXPECT_FALSE(Listed(Name("kept") + ".tmp-Ab12Cd"));
    EXPECT_TRUE(Listed(Name("kept") + ".tmp-notes"));

    EXPECT_TRUE(SaveGameManager::DeleteSave(Name("kept")));
    EXPECT_FALSE(fs::exists(HostPath(Name("kept"))));
    EXPECT_FALSE(SaveGameManager::DeleteSave(Name("kept")));
}

// The list of saves reads the parts it shows of a save by its name; a name
// that names no save in the folder gives null, as a load does.
TEST_F(SaveFilesTest, PartsOfASaveOrNull) {
    WriteRaw(Name("parts"), R"({"version": 91, "time": 5, "space": {"bodies": [1]}})");
    const nlohmann::json pattern = {{"version", true}, {"space", true}};
    EXPECT_EQ(SaveGameManager::LoadGameParts(Name("parts"), pattern),
              nlohmann::json({{"version", 91}, {"space", nlohmann::json::object()}}));
    for (const std::string& name : {std::string("../../x"), std::string(), Name("missing")})
        EXPECT_TRUE(SaveGameManager::LoadGameParts(name, pattern).is_null()) << name;
}

// The game's loads keep to the bounds of a save: a file one byte longer
// than 128 MiB (sparse, so it takes no disk) and a gzip member whose trailer
// records one byte more than that are refused, unread and uninflated. Each
// holds a document that loads at a small size, and would at theirs with no
// bound. (The bound on the values is the core's to show: a document at it
// takes long to decode.)
TEST_F(SaveFilesTest, LoadsKeepToTheSaveBounds) {
    constexpr size_t maxBytes = size_t(128) << 20;
    const JsonUtils::SaveFileLimits limits = SaveGameManager::FileLimits();
    EXPECT_EQ(limits.bytes, maxBytes);
    EXPECT_EQ(limits.values, size_t(8) << 20);
    EXPECT_EQ(limits.nesting, 512u);

    // The head of {"pad": <text>} taking `size` bytes of CBOR: the text is
    // what follows, NULs as written.
    const auto padHead = [](size_t size) {
        std::string head = "\xA1\x63pad\x7B";
        const size_t length = size - head.size() - 8;
        for (int shift = 56; shift >= 0; shift -= 8)
            head += char((length >> shift) & 0xFF);
        return head;
    };
    for (const size_t size : {size_t(1024), maxBytes + 1}) {
        const std::string sparse = Name("sparse-" + std::to_string(size));
        WriteRaw(sparse, padHead(size));
        fs::resize_file(HostPath(sparse), size);
        std::string payload = padHead(size);
        payload.resize(size, '\0');
        WriteRaw(Name("gzip-" + std::to_string(size)), gzip::CompressGZip(payload, "pad.json"));
    }
    for (const std::string kind : {"sparse-", "gzip-"}) {
        SCOPED_TRACE(kind);
        const nlohmann::json small = SaveGameManager::LoadGameToJson(Name(kind + "1024"));
        ASSERT_TRUE(small.is_object());
        EXPECT_EQ(small["pad"].get<std::string>().size(), 1024u - 14u);
        EXPECT_TRUE(SaveGameManager::LoadGameToJson(Name(kind + std::to_string(maxBytes + 1))).is_null());
        // The list's reading of a few fields keeps to the same bounds.
        EXPECT_EQ(SaveGameManager::LoadGameParts(Name(kind + "1024"), {{"pad", true}}), small);
        EXPECT_TRUE(SaveGameManager::LoadGameParts(Name(kind + std::to_string(maxBytes + 1)), {{"pad", true}})
                        .is_null());
    }
}
