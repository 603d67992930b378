#include "game/SaveGameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../support/SaveFiles.h"
#include "core/SyncJobQueue.h"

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

TEST_F(SaveFilesTest, AsyncReadDeliversTheDocumentOrNull) {
    WriteRaw(Name("async"), R"({"version": 91})");
    static std::vector<std::pair<std::string, nlohmann::json>> delivered;
    delivered.clear();
    const auto callback = [](std::string_view name, const nlohmann::json& document) {
        delivered.emplace_back(std::string(name), document);
    };
    SyncJobQueue queue;
    Job::Handle found = queue.Queue(SaveGameManager::LoadGameToJsonAsync(Name("async"), callback));
    Job::Handle escaping = queue.Queue(SaveGameManager::LoadGameToJsonAsync("../../x", callback));
    queue.RunJobs(10);
    queue.FinishJobs();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].first, Name("async"));
    EXPECT_EQ(delivered[0].second["version"], 91);
    EXPECT_EQ(delivered[1].first, "../../x");
    EXPECT_TRUE(delivered[1].second.is_null());
}
