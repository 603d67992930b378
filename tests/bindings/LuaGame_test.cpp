#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "../game/GameTest.h"
#include "../support/HeapPeak.h"
#include "../support/LuaText.h"
#include "../support/SaveFiles.h"
#include "../support/WaitableJobQueue.h"
#include "bindings/LuaBody.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaGameSaves.h"
#include "bindings/LuaPlayer.h"
#include "bindings/LuaShip.h"
#include "bindings/LuaShipDef.h"
#include "core/Lang.h"
#include "core/TaskGraph.h"
#include "game/SaveGameManager.h"
#include "lua/LuaRun.h"
#include "world/BodyComponentDB.h"
#include "world/ModelBody.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class LuaGameTest : public GameTest {
protected:
    static void SetUpTestSuite() {
        GameTest::SetUpTestSuite();
        Lang::MakeCore(Lang::GetResource("core", "en"));
    }
    void SetUp() override {
        GameTest::SetUp();
        SaveGameManager::Init();
        LuaObject<SystemPath>::RegisterClass();
        LuaGame::Register(L);
        ASSERT_EQ(RunLua(L, "Game = require 'Game' SystemPath = require 'SystemPath'"), "");
    }
    void TearDown() override {
        std::filesystem::remove(std::filesystem::path(SaveGameManager::GetSaveDirectory()) / m_name);
        GameTest::TearDown();
    }
    const std::string m_name = "luagame-test-" + std::to_string(::getpid());
};

} // namespace

TEST_F(LuaGameTest, WithoutAGame) {
    EXPECT_EQ(EvalLua(L, "Game.paused"), "true");
    EXPECT_EQ(EvalLua(L, "Game.time"), "nil");
    EXPECT_EQ(EvalLua(L, "Game.player"), "nil");
    EXPECT_EQ(EvalLua(L, "Game.CurrentView()"), "nil");
    EXPECT_EQ(RunLua(L, "Game.EndGame()"), "");
    for (const char* call : {"Game.GetTimeAcceleration()", "Game.GetDateTime()", "Game.InHyperspace()",
                             "Game.GetHyperspaceTravelledPercentage()", "Game.SetTimeAcceleration('1x')"})
        EXPECT_TRUE(EndsWith(RunLua(L, call), "Game is not started")) << call;
    EXPECT_TRUE(EndsWith(RunLua(L, "Game.SaveGame('x')"), "can't save when no game is running"));
    EXPECT_TRUE(EndsWith(RunLua(L, "Game.SetView('WorldView')"), "can't set view when no game is running"));
    EXPECT_TRUE(
        EndsWith(RunLua(L, "Game.SwitchToSave('x')"), "can't switch to a save while no game is running"));

    // A missing save and one outside the folder cannot be opened.
    for (const char* name : {"no-such-save", "../x"}) {
        const std::string error = RunLua(L, std::string("Game.LoadGame('") + name + "')");
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(Cv::game, nullptr);
    }
    EXPECT_EQ(EvalLua(L, "Game.CanLoadGame('../x')"), "false");
    EXPECT_EQ(EvalLua(L, "Game.CurrentSaveVersion()"), "92");
    EXPECT_EQ(EvalLua(L, "table.concat({Game.GetPartsFromDateTime(0)}, ' ')"), "0 0 0 1 1 3200");
    EXPECT_EQ(EvalLua(L, "(Game.GetPartsFromDateTime(59.9))"), "59");
    for (const char* time : {"0/0", "1e300"})
        EXPECT_TRUE(
            Contains(RunLua(L, std::string("Game.GetPartsFromDateTime(") + time + ")"),
                     "bad argument #1 to 'GetPartsFromDateTime' (time must lie within +-9e12 seconds)"))
            << time;

    // A start time the calendar does not hold starts no game.
    for (const char* time : {"1e300", "-1e13", "0/0"})
        EXPECT_TRUE(EndsWith(
            RunLua(L, std::string("Game.StartGame(SystemPath.New(0, 0, 0, 0, 0), ") + time + ", 'courier')"),
            "is outside the calendar"))
            << time;
    EXPECT_EQ(Cv::game, nullptr);
}

TEST_F(LuaGameTest, WithAGame) {
    ASSERT_EQ(RunLua(L, "Game.StartGame(SystemPath.New(0, 0, 0, 0, 0), 0, 'courier')"), "");
    ASSERT_NE(Cv::game, nullptr);
    EXPECT_TRUE(EndsWith(RunLua(L, "Game.StartGame(SystemPath.New(0, 0, 0, 0, 0), 0, 'courier')"),
                         "can't start a new game while a game is already running"));
    EXPECT_TRUE(
        EndsWith(RunLua(L, "Game.LoadGame('x')"), "can't load a game while a game is already running"));
    EXPECT_EQ(EvalLua(L, "Game.paused"), "false");
    // How the game began is told while its start is delivered, and then no more.
    EXPECT_EQ(EvalLua(L, "Game.GetStartKind()"), "new");
    Cv::game->SetStartDelivered();
    EXPECT_EQ(EvalLua(L, "Game.GetStartKind()"), "nil");
    EXPECT_EQ(EvalLua(L, "Game.GetHyperspaceTravelledPercentage()"), "0");
    EXPECT_TRUE(EndsWith(RunLua(L, "Game.SetTimeAcceleration('1X')"), "Unknown time acceleration 1X"));
    EXPECT_EQ(RunLua(L, "Game.SetTimeAcceleration('10x', true)"), "");
    EXPECT_EQ(EvalLua(L, "Game.GetRequestedTimeAcceleration()"), "10x");
    // Why the game runs slower than asked: a forced request is met; near the
    // star, 10000x is held back by it.
    Cv::game->UpdateTimeAccel();
    EXPECT_EQ(EvalLua(L, "select('#', Game.GetTimeAccelerationLimit())"), "0");
    EXPECT_EQ(RunLua(L, "Game.SetTimeAcceleration('10000x')"), "");
    Cv::game->UpdateTimeAccel();
    EXPECT_EQ(EvalLua(L, "table.concat({Game.GetTimeAccelerationLimit()}, ' ')"),
              "NEAR_BODY " + Cv::game->GetTimeAccelLimitBody());
    EXPECT_FALSE(Cv::game->GetTimeAccelLimitBody().empty());
    EXPECT_EQ(EvalLua(L, "table.concat({Game.GetDateTime()}, ' ')"), "3200 1 1 0 0 0");
    EXPECT_TRUE(EndsWith(RunLua(L, "Game.SetView('worldview')"), "Unknown view worldview"));

    // A refused name says why, where the player can mend it.
    const struct {
        std::string name;
        std::string told;
    } names[] = {
        {"a.", Lang::GAME_SAVE_INVALID_NAME},
        {"", Lang::GAME_SAVE_INVALID_NAME},
        {"../x", "A saved game's name can't hold the character '/', which a file's name can't."},
        {"a:b", "A saved game's name can't hold the character ':', which a file's name can't."},
        {std::string(256, 'a'), "That name is longer than a saved game's name may be: at most 255 characters "
                                "(fewer for letters beyond plain English)."},
    };
    for (const auto& [name, told] : names)
        EXPECT_TRUE(EndsWith(RunLua(L, "Game.SaveGame('" + name + "')"), told)) << name;
    EXPECT_EQ(EvalLua(L, "Game.SaveGame('" + std::string(255, 'b') + "') ~= nil"), "true");
    std::filesystem::remove(std::filesystem::path(SaveGameManager::GetSaveDirectory()) /
                            std::string(255, 'b'));
    const std::string path = EvalLua(L, "Game.SaveGame('" + m_name + "')");
    EXPECT_TRUE(EndsWith(path, "savefiles/" + m_name)) << path;
    EXPECT_EQ(EvalLua(L, "Game.CanLoadGame('" + m_name + "')"), "true");
    { // A mod saves over no save but those it wrote: the player's stay theirs.
        const std::filesystem::path folder = SaveGameManager::GetSaveDirectory();
        const std::string players = m_name + "-players";
        std::filesystem::copy_file(folder / m_name, folder / players);
        const std::string code = "require('Game').SaveGame('" + players + "')";
        ASSERT_EQ(Lua::LoadChunk(L, code.data(), code.size(), "mod.lua", false), LUA_OK);
        EXPECT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
        EXPECT_TRUE(Contains(lua_tostring(L, -1), "a mod can't save over the save '" + players + "'"))
            << lua_tostring(L, -1);
        lua_settop(L, 0);
        std::filesystem::remove(folder / players);
    }
    { // The game's own names are never a mod's; a mod writes again only its
      // own save as it left it, and only so many. (RunLua runs as a mod.)
        const std::filesystem::path folder = SaveGameManager::GetSaveDirectory();
        const auto saves = [this](const std::string& name, bool isGame) {
            const std::string code = "return require('Game').SaveGame('" + name + "')";
            EXPECT_EQ(Lua::LoadChunk(L, code.data(), code.size(), isGame ? "data/x.lua" : "mod.lua", isGame),
                      LUA_OK);
            const std::string result = lua_pcall(L, 0, 1, 0) == LUA_OK
                                           ? "saved " + std::string(lua_tostring(L, -1))
                                           : lua_tostring(L, -1);
            lua_settop(L, 0);
            return result;
        };
        const auto modSaves = [&saves](const std::string& name) { return saves(name, false); };
        for (const char* name : {"_quicksave", "_exit"}) {
            EXPECT_TRUE(Contains(modSaves(name), "a mod can't save under the name '" + std::string(name) +
                                                     "', which the game keeps for its own saves"));
            EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
        }
        const std::string own = m_name + "-mods";
        EXPECT_EQ(modSaves(own), "saved user://savefiles/" + own);
        EXPECT_EQ(modSaves(own), "saved user://savefiles/" + own);
        // The player saves under that name: the save is the player's now.
        EXPECT_EQ(saves(own, true), "saved user://savefiles/" + own);
        const auto playersTime = std::filesystem::last_write_time(folder / own);
        EXPECT_TRUE(
            Contains(modSaves(own), "a mod can't save over the save '" + own + "', which it did not write"));
        EXPECT_EQ(std::filesystem::last_write_time(folder / own), playersTime);
        // The mods' saves of the run, those of this test's mod scripts
        // included, stop at the bound.
        std::vector<std::string> names;
        std::string refusal;
        for (size_t i = 0; i <= LuaGameSaves::MOD_SAVE_COUNT && refusal.empty(); ++i) {
            names.push_back(m_name + "-mods" + std::to_string(i));
            const std::string answer = modSaves(names.back());
            if (answer != "saved user://savefiles/" + names.back())
                refusal = answer;
        }
        EXPECT_TRUE(Contains(refusal, "the mods' saves are bounded to 16 saves in a run")) << refusal;
        EXPECT_FALSE(std::filesystem::exists(folder / names.back()));
        // A removed save of a mod's counts no more.
        std::filesystem::remove(folder / names.front());
        EXPECT_EQ(modSaves(names.back()), "saved user://savefiles/" + names.back());
        for (const std::string& name : names)
            std::filesystem::remove(folder / name);
        std::filesystem::remove(folder / own);
    }
    // The save's entry among those listed: other tests of the program may
    // have left saves of their own.
    EXPECT_EQ(EvalLua(L, "(function() for _, save in ipairs(Game.ListSaves()) do if save.name == '" + m_name +
                             "' then return save.mtime.year > 2000 end end end)()"),
              "true");

    // A save loads in place of the game after the frame; one whose file
    // can't be read is refused at once, the game going on.
    EXPECT_EQ(RunLua(L, "Game.SwitchToSave('" + m_name + "')"), "");
    const std::string missing = RunLua(L, "Game.SwitchToSave('no-such-save')");
    EXPECT_NE(missing.find("no-such-save"), std::string::npos) << missing;
    std::ofstream(std::filesystem::path(SaveGameManager::GetSaveDirectory()) / (m_name + "-cut"))
        << "\x1f\x8b";
    const std::string cut = RunLua(L, "Game.SwitchToSave('" + m_name + "-cut')");
    EXPECT_NE(cut.find(std::string(Lang::GAME_LOAD_CORRUPT) + "\n"), std::string::npos) << cut;
    std::filesystem::remove(std::filesystem::path(SaveGameManager::GetSaveDirectory()) / (m_name + "-cut"));
    EXPECT_EQ(m_frontEnd->switched, std::vector<std::string>{m_name});
    EXPECT_NE(Cv::game, nullptr);
}

// A new game's ship, its drive fitted by script as a new game fits it,
// shows the scripts the same properties after a save and a load: the
// figures a loaded ship works out from its equipment included.
TEST_F(LuaGameTest, LoadedShipShowsTheSavedProperties) {
    LuaBody::Register(L);
    LuaObject<ModelBody>::CreateClassWithPromotion(nullptr, nullptr);
    LuaShip::Register(L);
    LuaPlayer::Register(L);
    LuaShipDef::Register(L);
    ASSERT_EQ(RunLua(L, "require 'Ship' ShipDef = require 'ShipDef' "
                        "Game.StartGame(SystemPath.New(0, 0, 0, 0, 0), 0, 'courier') "
                        "local player = Game.player "
                        "player:setprop('hyperclass_cap', ShipDef[player.shipId].hyperdriveClass) "
                        "player:UpdateEquipStats()"),
              "");
    ASSERT_EQ(EvalLua(L, "Game.player.maxHyperspaceRange > Game.player.hyperspaceRange and "
                         "Game.player.hyperspaceRange > 0"),
              "true");
    const auto shown = [] {
        nlohmann::json properties;
        Cv::player->properties.SaveToJson(properties);
        return properties;
    };
    const nlohmann::json saved = shown();
    ASSERT_EQ(RunLua(L, "Game.SaveGame('" + m_name + "')"), "");
    delete Cv::game;
    Cv::game = nullptr;
    Cv::player = nullptr;
    ASSERT_EQ(RunLua(L, "Game.LoadGame('" + m_name + "')"), "");
    ASSERT_NE(Cv::player, nullptr);
    EXPECT_EQ(EvalLua(L, "Game.GetStartKind()"), "loaded");
    const nlohmann::json loaded = shown();
    for (const auto& [name, value] : saved.items())
        EXPECT_EQ(loaded.value(name, nlohmann::json()), value) << name;
    EXPECT_EQ(loaded.size(), saved.size());
    // The ship's own figures are the ones its properties show.
    EXPECT_FLOAT_EQ(Cv::player->GetHyperspaceRange(), saved["hyperspaceRange"][1].get<float>());
    EXPECT_FLOAT_EQ(Cv::player->GetMaxHyperspaceRange(), saved["maxHyperspaceRange"][1].get<float>());
}

namespace {

// The script state with the asynchronous job queue on a real worker.
class LuaGameStatsTest : public testing::Test {
protected:
    void SetUp() override {
        InitTestFileSystem();
        // A summary names its ship by type.
        ShipType::Init();
        SaveGameManager::Init();
        m_graph.SetWorkerThreads(1);
        SaveGameManager::SetTaskGraph(&m_graph);
        Lua::Init(&m_jobs, TestGameBindings::None());
        L = Lua::manager->GetLuaState();
        LuaEvent::Init();
        LuaGame::Register(L);
        ASSERT_EQ(RunLua(L, "Game = require 'Game' Event = require 'Event' stats = {} "
                            "Event.Register('onSaveGameStats', function(s) stats[s.filename] = s end)"),
                  "");
    }
    void TearDown() override {
        for (const std::string& name : m_names)
            SaveGameManager::DeleteSave(name);
        LuaEvent::Uninit();
        Lua::Uninit();
        SaveGameManager::SetTaskGraph(nullptr);
    }
    void Save(const std::string& name, const nlohmann::json& document) {
        SaveFile(name, HandMadeSaveFile(document, name));
    }
    void SaveFile(const std::string& name, const std::string& bytes) {
        m_names.push_back(name);
        ASSERT_TRUE(FileSystem::userFiles.WriteFileAtomic("savefiles/" + name, bytes));
    }
    // Waits until the handler saw every name asked for, handling jobs frame
    // by frame as the program does: the frame's tasks start the reading jobs,
    // then the jobs are taken over as each has run. Fails once a frame's
    // tasks leave no job out: nothing more comes.
    void Collect(int count) {
        const auto seen = [this] {
            return EvalLua(L,
                           "(function() local n = 0 for _ in pairs(stats) do n = n + 1 end return n end)()");
        };
        while (seen() != std::to_string(count)) {
            m_graph.RunMainThreadTasks();
            ASSERT_TRUE(m_jobs.JobsOut()) << "the summaries stopped coming at " << seen() << " of " << count;
            m_jobs.WaitForRunJob();
            if (m_jobs.FinishJobs() == 0)
                std::this_thread::yield();
        }
    }

    TaskGraph m_graph;
    WaitableJobQueue m_jobs{m_graph.GetJobQueue()};
    lua_State* L = nullptr;
    std::vector<std::string> m_names;
    const std::string m_prefix = "stats-test-" + std::to_string(::getpid()) + "-";
};

// A ship as a save holds it among its bodies, with figures of its own.
nlohmann::json SavedShip(int i) {
    const double x = i * 1234.5;
    return {
        {"body",
         {{"label", "Ship " + std::to_string(i)},
          {"index_for_frame", 1},
          {"pos", {x, -x / 3, x / 7}},
          {"orient", {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}}}},
        {"dynamic_body",
         {{"vel", {i * 0.5, 2.0, -i * 0.25}}, {"ang_vel", {0.0, i * 1e-3, 0.0}}, {"mass", 20000 + i}}},
        {"model_body", {{"model_name", "courier_hull"}}},
        {"ship", {{"hull_mass_left", 100 - i % 100}, {"cargo", {{"metal_ore", i % 7}, {"water", i % 5}}}}}};
}

} // namespace

// Each summary as the list of saves receives it: its fields, sorted, as
// "key=value" words; read from saves of every kind the folder may hold.
TEST_F(LuaGameStatsTest, SummariesArriveAsEvents) {
    nlohmann::json info = {{"system", "Sol"},
                           {"ship", "courier"},
                           {"credits", 1234567.89},
                           {"flight_state", "docked"},
                           {"docked_at", "Tharsis Spaceport"},
                           {"duration", 12}};
    const nlohmann::json current = {{"version", 92},
                                    {"time", 5.0},
                                    {"game_info", info},
                                    {"lua_modules_json", {{"notes", std::string(200000, 'n')}}}};
    // A save from before summaries: the player's frame and ship from its
    // bodies; without even a null summary, only its time.
    nlohmann::json bodies = nlohmann::json::array();
    bodies.push_back({{"body", {{"label", "Mars"}, {"index_for_frame", 1}}}});
    bodies.push_back({{"body", {{"label", "Me"}, {"index_for_frame", 1}}},
                      {"model_body", {{"model_name", "courier_hull"}}}});
    const nlohmann::json older = {{"version", 91},
                                  {"time", 7.0},
                                  {"game_info", nullptr},
                                  {"player", 2},
                                  {"space", {{"bodies", bodies}}}};
    std::string damaged = HandMadeSaveFile(current, "damaged");
    damaged[damaged.size() - 8] ^= 1;

    const std::string summary = "credits=1234567.875 docked_at=Tharsis Spaceport duration=12 "
                                "flight_state=docked ship=courier system=Sol time=5";
    const std::pair<std::string, std::string> cases[] = {
        {"current", "compatible=true " + summary},
        {"old", "compatible=false " + summary},
        {"older", "compatible=false frame=Mars ship=courier_hull time=7"},
        {"bare", "compatible=false time=7"},
        {"text", "compatible=true " + summary},
        {"broken", "compatible=false"},
        {"damaged", "compatible=false"},
        {"notes", "compatible=false"},
        // Refused by the load as by the list, and shown as far as it reads.
        {"unknown ship", "compatible=false time=5"},
        {"numbered system", "compatible=false time=5"},
    };
    Save(m_prefix + "current", current);
    nlohmann::json old = current;
    old["version"] = 91;
    Save(m_prefix + "old", old);
    Save(m_prefix + "older", older);
    nlohmann::json bare = older;
    bare.erase("game_info");
    Save(m_prefix + "bare", bare);
    SaveFile(m_prefix + "text", current.dump());
    Save(m_prefix + "broken", {{"version", 92}, {"time", "noon"}});
    SaveFile(m_prefix + "damaged", damaged);
    SaveFile(m_prefix + "notes", "Not a save: notes about the trip.\n");
    nlohmann::json unknownShip = current;
    unknownShip["game_info"]["ship"] = "no_such_ship";
    Save(m_prefix + "unknown ship", unknownShip);
    nlohmann::json numberedSystem = current;
    numberedSystem["game_info"]["system"] = 7;
    Save(m_prefix + "numbered system", numberedSystem);
    for (const auto& [name, shown] : cases)
        ASSERT_EQ(RunLua(L, "Game.SaveGameStats('" + m_prefix + name + "')"), "");
    ASSERT_EQ(RunLua(L, "Game.SaveGameStats('../escaping')"), "");
    Collect(int(std::size(cases)) + 1);
    const std::string fields =
        "(function(s) local words = {} "
        "for k, v in pairs(s) do if k ~= 'filename' then words[#words + 1] = k .. '=' .. "
        "tostring(v) end end table.sort(words) return table.concat(words, ' ') end)";
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(EvalLua(L, fields + "(stats['" + m_prefix + name + "'])"), shown) << name;
        EXPECT_EQ(EvalLua(L, "stats['" + m_prefix + name + "'].filename"), m_prefix + name);
    }
    EXPECT_EQ(EvalLua(L, "stats['../escaping'].compatible"), "false");
}

// The summary of a save of thousands of ships is read without building its
// document: the heap grows by the stored file (read whole) and less than a
// megabyte more (the reading's buffers, a quarter of one), where the whole
// document takes many times that.
TEST_F(LuaGameStatsTest, ASummaryOfABigSaveBuildsOnlyTheSummary) {
    nlohmann::json bodies = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i)
        bodies.push_back(SavedShip(i));
    const nlohmann::json info = {
        {"system", "Sol"}, {"ship", "courier"}, {"credits", 100}, {"flight_state", "flying"}};
    const std::string name = m_prefix + "big";
    const std::string file = HandMadeSaveFile(
        {{"version", 92}, {"time", 5.0}, {"game_info", info}, {"space", {{"bodies", std::move(bodies)}}}},
        name);
    SaveFile(name, file);
    const size_t bound = file.size() + (size_t(1) << 20);

    size_t whole = 0;
    {
        const HeapPeak peak;
        const nlohmann::json document = SaveGameManager::LoadGameToJson(name);
        ASSERT_TRUE(document.is_object());
        whole = peak.Peak();
    }
    EXPECT_GT(whole, 4 * bound) << "a save too small to tell";

    const HeapPeak peak;
    ASSERT_EQ(RunLua(L, "Game.SaveGameStats('" + name + "')"), "");
    Collect(1);
    EXPECT_LT(peak.Peak(), bound) << "of " << file.size() << " bytes stored, " << whole << " as a document";
    EXPECT_EQ(EvalLua(L, "stats['" + name + "'].ship .. ' ' .. tostring(stats['" + name + "'].compatible)"),
              "courier true");
}
