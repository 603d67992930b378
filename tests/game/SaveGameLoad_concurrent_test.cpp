#include "GameTest.h"

#include "../support/CanonicalSave.h"

#include <unistd.h>

#include "core/JobSet.h"
#include "core/TaskGraph.h"
#include "game/SaveGameManager.h"

namespace {

class LoadFreeingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SaveGameManager::Init();
        m_graph.SetWorkerThreads(1);
    }
    void TearDown() override {
        for (const char* suffix : {"first", "second"})
            SaveGameManager::DeleteSave(Name(suffix));
        GameTest::TearDown();
    }
    std::string Name(const std::string& suffix) const {
        return "load-freeing-test-" + std::to_string(::getpid()) + "-" + suffix;
    }
    // The save's document without its play time and the scripts' modules
    // (which a loaded game's scripts fill in only then), the scripts' table
    // identities numbered in order.
    nlohmann::json Document(const std::string& name) const {
        nlohmann::json document = SaveGameManager::LoadGameToJson(name);
        document["game_info"].erase("duration");
        document.erase("lua_modules_json");
        return Canonical(document);
    }

    TaskGraph m_graph;
};

// A loaded game's document is freed on a worker while the game saves again
// on the main thread: the game holds nothing of the document, and the second
// save holds what the first did.
TEST_F(LoadFreeingTest, DocumentFreedOnWorkerWhileTheLoadedGameSaves) {
    NewGame();
    SaveGameManager::SaveGame(Name("first"), Cv::game);
    delete Cv::game;
    Cv::game = nullptr;
    Cv::player = nullptr;

    JobSet freeing(m_graph.GetJobQueue());
    Game* loaded = SaveGameManager::LoadGame(Name("first"), [&](Job* job) { freeing.Order(job); });
    EXPECT_EQ(Cv::game, loaded);
    SaveGameManager::SaveGame(Name("second"), loaded);
    while (!freeing.IsEmpty())
        m_graph.GetJobQueue()->FinishJobs();
    EXPECT_TRUE(Document(Name("second")) == Document(Name("first")));
}

} // namespace
