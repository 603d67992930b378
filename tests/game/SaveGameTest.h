#pragma once

// The fixture of the tests that save and load whole games: saves go to the
// user folder's "savefiles" under names of this process, and the helpers
// read, write, load and refuse them.

#include "GameTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/SavedGameExceptions.h"
#include "game/SaveGameManager.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Saves go to the user folder's "savefiles" under names of this process,
// removed afterwards; the file system's write calls are the test's seam.
class SaveGameTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SaveGameManager::Init();
    }
    void TearDown() override {
        FileSystem::userFiles.writeCalls = FileSystem::FileSourceFS::RealWriteCalls();
        for (const auto& entry : fs::directory_iterator(SaveGameManager::GetSaveDirectory()))
            if (entry.path().filename().string().rfind(m_prefix, 0) == 0)
                fs::remove_all(entry.path());
        GameTest::TearDown();
    }
    std::string Name(const std::string& suffix) const { return m_prefix + suffix; }
    std::string HostPath(const std::string& name) const {
        return (fs::path(SaveGameManager::GetSaveDirectory()) / name).string();
    }
    std::string Bytes(const std::string& name) const {
        std::ifstream in(HostPath(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(HostPath(name), std::ios::binary) << bytes;
    }
    // The payload through the system's gzip, as CBOR bytes.
    std::string Gunzip(const std::string& name) const {
        std::string bytes;
        FILE* pipe = ::popen(("gzip -dc '" + HostPath(name) + "'").c_str(), "r");
        char buffer[65536];
        for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            bytes.append(buffer, n);
        if (pipe)
            ::pclose(pipe);
        return bytes;
    }
    // A temporary file left in the save folder, which no other program
    // shares (each test program has a user folder of its own).
    bool Leftovers() const {
        for (const auto& entry : fs::directory_iterator(SaveGameManager::GetSaveDirectory()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                return true;
        return false;
    }
    // A saved Sol game's document, the game ended again.
    Json SavedDocument() {
        NewGame();
        SaveGameManager::SaveGame(Name("source"), Cv::game);
        EndGame();
        return SaveGameManager::LoadGameToJson(Name("source"));
    }
    // Loads, the document freed as soon as it is handed over, so anything
    // after the load meets a game whose document is gone.
    static Game* Load(const std::string& name) {
        return SaveGameManager::LoadGame(name, [](Job* job) {
            job->OnRun();
            delete job;
        });
    }
    void EndGame() {
        delete Cv::game;
        Cv::game = nullptr;
        Cv::player = nullptr;
    }
    // The game is not saved under the name, as no load would take it back:
    // the old save of the name, whose bytes are given, is kept as it was,
    // and no temporary file is left.
    void ExpectNotSaved(Game* game, const std::string& name, const std::string& old) {
        EXPECT_THROW(SaveGameManager::SaveGame(name, game), SavedGameUnloadableException);
        EXPECT_EQ(Bytes(name), old);
        EXPECT_FALSE(Leftovers());
    }

    // Each document, saved as CBOR, is refused as damaged and leaves no game.
    void ExpectRefused(const std::vector<std::pair<std::string, Json>>& cases) {
        for (const auto& [what, document] : cases) {
            SCOPED_TRACE(what);
            const auto cbor = Json::to_cbor(document);
            WriteBytes(Name("bad"), std::string(cbor.begin(), cbor.end()));
            try {
                delete Load(Name("bad"));
                ADD_FAILURE() << "loaded";
            } catch (const SavedGameCorruptException&) {
            } catch (const SavedGameWrongVersionException&) {
            }
            EXPECT_EQ(Cv::game, nullptr);
            EXPECT_EQ(Cv::player, nullptr);
        }
    }

    // Each document, saved as CBOR, loads.
    void ExpectLoads(const std::vector<std::pair<std::string, Json>>& cases) {
        for (const auto& [what, document] : cases) {
            SCOPED_TRACE(what);
            const auto cbor = Json::to_cbor(document);
            WriteBytes(Name("edge"), std::string(cbor.begin(), cbor.end()));
            Game* loaded = nullptr;
            EXPECT_NO_THROW(loaded = Load(Name("edge")));
            EXPECT_NE(loaded, nullptr);
            EndGame();
        }
    }

    const std::string m_prefix = "game-test-" + std::to_string(::getpid()) + "-";
};

// A script cargo class whose saved form holds the table `shared`, which a
// ship's script component holds too.
inline const char* const sharedCargoScript = R"(
    shared = {note = 'manifest'}
    SharedCargo = {GetName = function(self) return self.name end}
    local meta = {class = 'SharedCargo', __index = SharedCargo}
    function SharedCargo.New(name) return setmetatable({name = name, hold = shared}, meta) end
    function SharedCargo.Serialize(v) return {name = v.name, hold = v.hold} end
    function SharedCargo.Unserialize(d) return setmetatable(d, meta) end
    require('Serializer'):RegisterClass('SharedCargo', SharedCargo)
)";

// The first body of the type in the game's Space.
inline Body* FirstOfType(PhysicsObjectType type) {
    for (Body* b : Cv::game->GetSpace()->GetBodies())
        if (b->GetType() == type)
            return b;
    return nullptr;
}
