#include "GameTest.h"

#include "../support/CanonicalSave.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "collision/CollisionContact.h"
#include "core/Compression.h"
#include "core/DateTime.h"
#include "core/JsonForms.h"
#include "core/SavedGameExceptions.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveGameManager.h"
#include "scenegraph/NavLights.h"
#include "ship/Sensors.h"
#include "world/CargoBody.h"
#include "world/HyperspaceCloud.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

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
    // A temporary file left in the save folder, other than one that another
    // test program ("<suite>-test-<pid>-..."), saving at the same time, is
    // writing.
    bool Leftovers() const {
        for (const auto& entry : fs::directory_iterator(SaveGameManager::GetSaveDirectory())) {
            const std::string name = entry.path().filename().string();
            const bool others = name.find("-test-") != std::string::npos && name.rfind(m_prefix, 0) != 0;
            if (name.find(".tmp-") != std::string::npos && !others)
                return true;
        }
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
const char* const sharedCargoScript = R"(
    shared = {note = 'manifest'}
    SharedCargo = {GetName = function(self) return self.name end}
    local meta = {class = 'SharedCargo', __index = SharedCargo}
    function SharedCargo.New(name) return setmetatable({name = name, hold = shared}, meta) end
    function SharedCargo.Serialize(v) return {name = v.name, hold = v.hold} end
    function SharedCargo.Unserialize(d) return setmetatable(d, meta) end
    require('Serializer'):RegisterClass('SharedCargo', SharedCargo)
)";

// The first body of the type in the game's Space.
Body* FirstOfType(PhysicsObjectType type) {
    for (Body* b : Cv::game->GetSpace()->GetBodies())
        if (b->GetType() == type)
            return b;
    return nullptr;
}

} // namespace

// A world with ships, script cargo and script components: the file a save
// streams is the encoding of the document the game writes, and loads back
// with the tables the cargo and a component share still one table.
TEST_F(SaveGameTest, SaveLoadSaveThroughRealFiles) {
    // The modules the engine reads while saving, with some state.
    ASSERT_EQ(luaL_dostring(L, "require('PlayerState').SetMoney(1234567.89) "
                               "require('Character').persistent.player.name = 'Ada'"),
              LUA_OK);
    ASSERT_EQ(luaL_dostring(L, sharedCargoScript), LUA_OK) << lua_tostring(L, -1);
    // Ships reach the scripts as ModelBody's subclass.
    LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
    NewGame();
    Space* space = Cv::game->GetSpace();
    for (int i = 1; i <= 3; ++i) {
        auto* ship = new Ship("courier");
        ship->SetFrame(Player()->GetFrame());
        ship->SetPosition(Player()->GetPosition() + vector3d(20000.0 * i, 0, 0));
        space->AddBody(ship);
        if (i != 2)
            continue;
        // Its script components, as the body's script object holds them.
        LuaObject<Ship>::PushToLua(ship);
        ASSERT_EQ(luaL_dostring(L, "return {manifest = shared, crew = {n = 3}}"), LUA_OK);
        lua_setuservalue(L, -2);
        lua_pop(L, 1);
    }
    ASSERT_EQ(luaL_dostring(L, "gold = SharedCargo.New('Gold')"), LUA_OK) << lua_tostring(L, -1);
    lua_getglobal(L, "gold");
    auto* cargo = new CargoBody(LuaRef(L, -1));
    lua_pop(L, 1);
    cargo->SetFrame(Player()->GetFrame());
    cargo->SetPosition(Player()->GetPosition() + vector3d(0, 20000.0, 0));
    space->AddBody(cargo);
    Cv::game->TimeStep(1.0f / 60.0f);
    SaveGameManager::SaveGame(Name("first"), Cv::game);
    EXPECT_EQ(std::system(("gzip -t '" + HostPath(Name("first")) + "'").c_str()), 0);
    EXPECT_EQ(Bytes(Name("first")).substr(0, 10),
              std::string("\x1f\x8b\x08\x0a\x00\x00\x00\x00\x00\xff", 10));

    const std::string cbor = Gunzip(Name("first"));
    const Json first = Json::from_cbor(cbor);
    // Decoding and encoding again sorts the keys: the file's order was sorted.
    const auto again = Json::to_cbor(first);
    EXPECT_EQ(std::string(again.begin(), again.end()), cbor);
    EXPECT_EQ(first["version"], 92);
    EXPECT_EQ(first.size(), 17u);
    for (const char* key :
         {"lua_persistent_json", "version", "galaxy_generator", "economyData", "time", "state",
          "want_hyperspace", "hyperspace_progress", "hyperspace_duration", "hyperspace_end_time", "space",
          "player", "hyperspace_clouds", "sector_view", "world_view", "lua_modules_json", "game_info"})
        EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_EQ(first["game_info"]["flight_state"], "flying");
    EXPECT_EQ(first["game_info"]["ship"], "courier");
    EXPECT_FALSE(first["game_info"].contains("docked_at"));
    EXPECT_EQ(first["game_info"]["credits"], 1234567.875);
    EXPECT_EQ(first["game_info"]["character"], "Ada");

    // The records come before the components: the cargo's holds the shared
    // table whole, the component only names it.
    uint32_t crewedIndex = 0;
    const Json& bodies = first["space"]["bodies"];
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].contains("lua_components")) {
            EXPECT_EQ(crewedIndex, 0u);
            crewedIndex = uint32_t(i + 1);
            EXPECT_EQ(bodies[i]["lua_components"]["manifest"].size(), 1u);
            EXPECT_EQ(bodies[i]["lua_components"]["crew"]["table"].size(), 2u);
        }
        if (bodies[i].contains("cargo_body")) {
            EXPECT_TRUE(bodies[i].dump().find("manifest") != std::string::npos);
        }
    }
    ASSERT_NE(crewedIndex, 0u);
    // Every ship, the player's too, keeps its navigation lights.
    int ships = 0;
    for (const Json& body : bodies)
        if (body.contains("ship")) {
            ++ships;
            EXPECT_TRUE(body["ship"].contains("nav_lights"));
        }
    EXPECT_EQ(ships, 4);

    EndGame();
    Record("onGamePaused");
    m_frontEnd->uiEvents.clear();
    Game* loaded = Load(Name("first"));
    EXPECT_EQ(Cv::game, loaded);
    EXPECT_TRUE(loaded->IsPaused());
    // The radar has the three ships before a step was taken.
    EXPECT_EQ(Player()->GetSensors().GetContacts().size(), 3u);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"onGamePaused"}));
    EXPECT_EQ(m_frontEnd->uiEvents, std::vector<std::string>{"onGamePaused"});
    EXPECT_EQ(loaded->GetTime(), first["time"].get<double>());
    auto* loadedCargo = static_cast<CargoBody*>(FirstOfType(OBJECT_CARGOBODY));
    ASSERT_NE(loadedCargo, nullptr);
    EXPECT_EQ(loadedCargo->GetLabel(), "Gold");
    loadedCargo->GetCargo().PushCopyToStack();
    lua_setglobal(L, "gold");
    LuaObject<Body>::PushToLua(Cv::game->GetSpace()->GetBodyByIndex(crewedIndex));
    lua_getuservalue(L, -1);
    lua_setglobal(L, "components");
    lua_pop(L, 1);
    ASSERT_EQ(luaL_dostring(L, "return rawequal(components.manifest, gold.hold) and "
                               "gold.hold.note == 'manifest' and components.crew.n == 3"),
              LUA_OK)
        << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);

    SaveGameManager::SaveGame(Name("second"), loaded);
    Json second = SaveGameManager::LoadGameToJson(Name("second"));
    Json expected = first;
    expected["game_info"]["duration"] = second["game_info"]["duration"];
    // The scripts' tables are named by the identity they had in the state.
    expected = Canonical(expected);
    second = Canonical(second);
    for (const auto& [key, value] : expected.items())
        EXPECT_TRUE(second[key] == value) << key;
}

TEST_F(SaveGameTest, FailedSavesLeaveTheOldSaveAsItWas) {
    NewGame();
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    const std::string old = Bytes(Name("kept"));
    Cv::game->TimeStep(1.0f / 60.0f);

    using Calls = FileSystem::FileSourceFS::WriteCalls;
    const Calls failures[] = {
        {[](int, const void*, size_t) -> long { return -1; },
         Calls(FileSystem::FileSourceFS::RealWriteCalls()).rename},
        {[](int, const void*, size_t size) -> long { return long(size / 2); },
         FileSystem::FileSourceFS::RealWriteCalls().rename},
        {FileSystem::FileSourceFS::RealWriteCalls().write, [](const char*, const char*) { return -1; }},
    };
    for (const Calls& calls : failures) {
        FileSystem::userFiles.writeCalls = calls;
        EXPECT_THROW(SaveGameManager::SaveGame(Name("kept"), Cv::game), CouldNotWriteToFileException);
        FileSystem::userFiles.writeCalls = FileSystem::FileSourceFS::RealWriteCalls();
        EXPECT_EQ(Bytes(Name("kept")), old);
        EXPECT_FALSE(Leftovers());
    }

    // A failure while the document is built: the camera frame goes back.
    struct FailingViews : TestGameFrontEnd {
        bool DetachCameraFrame(Game&) override { return true; }
        void AttachCameraFrame(Game&) override { ++attached; }
        void SaveViews(Game&, Json&) override { throw std::runtime_error("view"); }
        int attached = 0;
    };
    m_frontEnd.reset();
    auto failing = std::make_unique<FailingViews>();
    const FailingViews& views = *failing;
    m_frontEnd = std::move(failing);
    EXPECT_THROW(SaveGameManager::SaveGame(Name("kept"), Cv::game), std::runtime_error);
    EXPECT_EQ(views.attached, 1);
    EXPECT_EQ(Bytes(Name("kept")), old);
    EXPECT_FALSE(Leftovers());
}

// A game whose bodies hold a state no load would take back (a position,
// heading, velocity or spin that is not a number, a cloud's drift too) is
// not saved: the old save
// of the name stays as it was and no temporary file is left. Sound again,
// the game saves.
TEST_F(SaveGameTest, StatesNoLoadTakesBackAreNotSaved) {
    NewGame();
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    const std::string old = Bytes(Name("kept"));
    Body* player = Player();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    matrix3x3d tilted = player->GetOrient();
    tilted[4] = -inf;
    const vector3d pos = player->GetPosition();
    const matrix3x3d orient = player->GetOrient();
    const std::pair<const char*, std::function<void()>> breaks[] = {
        {"position", [&] { player->SetPosition(vector3d(0, nan, 0)); }},
        {"orientation", [&] { player->SetOrient(tilted); }},
        {"velocity", [&] { player->SetVelocity(vector3d(inf, 0, 0)); }},
        {"spin", [&] { player->SetAngVelocity(vector3d(0, 0, nan)); }},
    };
    for (const auto& [what, breakIt] : breaks) {
        SCOPED_TRACE(what);
        breakIt();
        EXPECT_THROW(SaveGameManager::SaveGame(Name("kept"), Cv::game), SavedGameUnloadableException);
        EXPECT_EQ(Bytes(Name("kept")), old);
        EXPECT_FALSE(Leftovers());
        player->SetPosition(pos);
        player->SetOrient(orient);
        player->SetVelocity(vector3d(0.0));
        player->SetAngVelocity(vector3d(0.0));
    }
    // A cloud left drifting by no number by a ship that jumped.
    auto* jumper = new Ship("courier");
    jumper->SetVelocity(vector3d(nan, 0, 0));
    auto* cloud = new HyperspaceCloud(jumper, Cv::game->GetTime(), Cv::game->GetTime(), true);
    delete cloud->EvictShip();
    cloud->SetFrame(player->GetFrame());
    Cv::game->GetSpace()->AddBody(cloud);
    EXPECT_THROW(SaveGameManager::SaveGame(Name("kept"), Cv::game), SavedGameUnloadableException);
    EXPECT_EQ(Bytes(Name("kept")), old);
    EXPECT_FALSE(Leftovers());
    Cv::game->GetSpace()->KillBody(cloud);
    Cv::game->TimeStep(1.0f / 60.0f);
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    EXPECT_TRUE(SaveGameManager::LoadGameToJson(Name("kept")).is_object());
}

// The scripts' tables nested as deep as loads take them (a component of 201
// tables, each inside the one before, the innermost 200 levels down) save
// and load back; one table more is refused by the save, which leaves the
// old save of the name as it was, no temporary file, and the scripts'
// stack and serializer as they were, and by the load.
TEST_F(SaveGameTest, ScriptTablesNestedPastWhatLoadsTakeAreNotSaved) {
    ASSERT_EQ(luaL_dostring(L, "function chain(n) local t = {} for i = 1, n do t = {a = t} end return t end"),
              LUA_OK);
    NewGame();
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    const std::string old = Bytes(Name("kept"));
    const auto keepChain = [this](int tables) {
        LuaObject<Body>::PushToLua(Player());
        ASSERT_EQ(luaL_dostring(L, ("return {deep = chain(" + std::to_string(tables) + ")}").c_str()),
                  LUA_OK);
        lua_setuservalue(L, -2);
        lua_pop(L, 1);
    };

    keepChain(201);
    const int top = lua_gettop(L);
    try {
        SaveGameManager::SaveGame(Name("kept"), Cv::game);
        ADD_FAILURE() << "saved";
    } catch (const SavedGamePastBoundException& e) {
        EXPECT_EQ(e.bound, SavedGamePastBoundException::Bound::Nesting);
        EXPECT_EQ(e.limit, 200u);
    }
    EXPECT_EQ(Bytes(Name("kept")), old);
    EXPECT_FALSE(Leftovers());
    EXPECT_EQ(lua_gettop(L), top);
    lua_getfield(L, LUA_REGISTRYINDEX, "CvSerializer");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    keepChain(200);
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    Json document = SaveGameManager::LoadGameToJson(Name("kept"));
    EndGame();
    Load(Name("kept"));
    LuaObject<Body>::PushToLua(Player());
    lua_getuservalue(L, -1);
    lua_setglobal(L, "components");
    lua_pop(L, 1);
    ASSERT_EQ(
        luaL_dostring(L, "local t = components.deep for i = 1, 200 do t = t.a end return next(t) == nil"),
        LUA_OK)
        << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EndGame();

    // The same save with the chain one table deeper, as a hand-edit makes it.
    for (Json& body : document["space"]["bodies"]) {
        if (!body.contains("lua_components"))
            continue;
        Json& deep = body["lua_components"]["deep"];
        deep = Json{{"ref", 1}, {"table", Json::array({"a", std::move(deep)})}};
    }
    ExpectRefused({{"one table deeper", document}});
}

// Names that a save file could not keep whole, or that the list of saves
// would hide (as an interrupted save's leftover), are refused as names and
// name no save: the one a NUL would cut them to is neither replaced nor
// loaded. The longest name a folder holds saves, lists and reads back.
TEST_F(SaveGameTest, NamesAreKeptWholeOrRefused) {
    NewGame();
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    const std::string old = Bytes(Name("kept"));
    for (const std::string& name : {Name("kept") + std::string(1, '\0') + "new", Name("kept") + ".tmp-Ab12Cd",
                                    Name(std::string(256 - Name("").size(), 'n'))}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(SaveGameManager::SaveGame(name, Cv::game), std::invalid_argument);
        EXPECT_THROW(Load(name), CouldNotOpenFileException);
        EXPECT_FALSE(SaveGameManager::CanLoadGame(name));
    }
    EXPECT_EQ(Bytes(Name("kept")), old);
    EXPECT_FALSE(Leftovers());

    const std::string longest = Name(std::string(255 - Name("").size(), 'n'));
    SaveGameManager::SaveGame(longest, Cv::game);
    const auto saves = SaveGameManager::ListSaves();
    EXPECT_TRUE(
        std::any_of(saves.begin(), saves.end(), [&](const auto& f) { return f.GetName() == longest; }));
    EXPECT_TRUE(SaveGameManager::LoadGameToJson(longest).is_object());
    EXPECT_FALSE(Leftovers());
}

// Saves written before ships kept their navigation lights load, the lights
// made fresh.
TEST_F(SaveGameTest, SavesWithoutShipLightsLoad) {
    Json older = SavedDocument();
    for (Json& body : older["space"]["bodies"])
        if (body.contains("ship"))
            body["ship"].erase("nav_lights");
    WriteBytes(Name("older"), older.dump());
    Game* loaded = Load(Name("older"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(Player()->GetNavLights().IsEnabled());
    EXPECT_EQ(Player()->GetNavLights().GetTime(), 0);
    EndGame();
}

TEST_F(SaveGameTest, UnusableNamesTouchNoFile) {
    NewGame();
    for (const std::string& name :
         {std::string("../x"), std::string("/x"), std::string("a."), std::string("a "), std::string("a:b"),
          std::string(""), std::string(300, 'n')}) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(SaveGameManager::SaveGame(name, Cv::game));
        EXPECT_FALSE(fs::exists(fs::path(SaveGameManager::GetSaveDirectory()).parent_path() / "x"));
        EXPECT_THROW(Load(name), CouldNotOpenFileException);
    }
    EXPECT_FALSE(Leftovers());
    Cv::game->GetSpace()->KillBody(Player());
    EXPECT_THROW(SaveGameManager::SaveGame(Name("dead"), Cv::game), CannotSaveDeadPlayer);
    EXPECT_FALSE(fs::exists(HostPath(Name("dead"))));
}

TEST_F(SaveGameTest, BadSavesAreRefusedWithoutAGameLeft) {
    const Json good = SavedDocument();
    std::vector<std::pair<std::string, Json>> cases;
    for (const auto& [key, value] : good.items()) {
        Json dropped = good;
        dropped.erase(key);
        cases.emplace_back("no " + key, dropped);
        Json retyped = good;
        retyped[key] = value.is_string() ? Json(1) : Json("text");
        cases.emplace_back("retyped " + key, retyped);
    }
    // Indices that name no body, and one that names the Sun.
    const Json& saved = good["space"]["bodies"];
    int sun = 0;
    for (size_t i = 0; i < saved.size(); ++i)
        if (saved[i]["body_type"] == int(OBJECT_STAR))
            sun = int(i) + 1;
    ASSERT_GT(sun, 0);
    for (const Json& player : {Json(0), Json(saved.size() + 1), Json(sun), Json(-1), Json(1.5)}) {
        Json bad = good;
        bad["player"] = player;
        cases.emplace_back("player " + player.dump(), bad);
    }
    Json inHyperspace = good;
    inHyperspace["state"] = 1;
    cases.emplace_back("state 1", inHyperspace);
    Json notFinite = good;
    notFinite["time"] = std::numeric_limits<double>::quiet_NaN();
    cases.emplace_back("time NaN", notFinite);
    Json infinite = good;
    infinite["hyperspace_end_time"] = std::numeric_limits<double>::infinity();
    cases.emplace_back("end time infinite", infinite);
    // Game times past the calendar's ends, where the clock stands still.
    for (double time : {1e300, -1e300, Time::kGameTimeLimit + 1}) {
        Json late = good;
        late["time"] = time;
        cases.emplace_back("time " + late["time"].dump(), late);
    }

    // References and values that point nowhere or would break play.
    const size_t playerAt = good["player"].get<size_t>() - 1;
    const auto withPlayer = [&](const char* what, const std::function<void(Json&)>& change) {
        Json bad = good;
        change(bad["space"]["bodies"][playerAt]);
        cases.emplace_back(what, bad);
    };
    Json wantsJump = good;
    wantsJump["want_hyperspace"] = true;
    cases.emplace_back("jump wanted without a destination", wantsJump);
    for (int state : {int(Ship::FlightState::JUMPING), int(Ship::FlightState::HYPERSPACE)})
        withPlayer("jumping without a destination", [state](Json& p) { p["ship"]["flight_state"] = state; });
    withPlayer("frame -1", [](Json& p) { p["body"]["index_for_frame"] = -1; });
    withPlayer("frame 2^64-1", [](Json& p) { p["body"]["index_for_frame"] = ~uint64_t(0); });
    withPlayer("frame beyond the tree", [](Json& p) { p["body"]["index_for_frame"] = 100000; });
    withPlayer("frame 1.5", [](Json& p) { p["body"]["index_for_frame"] = 1.5; });
    withPlayer("lights not an object", [](Json& p) { p["ship"]["nav_lights"] = "on"; });
    // A hull below 0 has exploded; shields are never drained below 0.
    withPlayer("hull -1e30", [](Json& p) { p["ship"]["hull_mass_left"] = -1e30; });
    withPlayer("hull -0.5", [](Json& p) { p["ship"]["hull_mass_left"] = -0.5; });
    withPlayer("shields -1", [](Json& p) { p["ship"]["shield_mass_left"] = -1; });
    // Integers that 32 bits would cut to values in range.
    withPlayer("gear moving 2^32 + 1",
               [](Json& p) { p["ship"]["wheel_transition"] = (int64_t(1) << 32) + 1; });
    withPlayer("controller 2^32 + 1", [](Json& p) { p["ship"]["controller_type"] = (int64_t(1) << 32) + 1; });
    withPlayer("port 2^40", [](Json& p) { p["ship"]["docked_with_port"] = int64_t(1) << 40; });
    // Docked with no station: it could never leave.
    for (int state : {int(Ship::FlightState::DOCKED), int(Ship::FlightState::UNDOCKING)})
        withPlayer("docked nowhere", [state](Json& p) { p["ship"]["flight_state"] = state; });
    withPlayer("thrusters not finite", [](Json& p) {
        VectorToJson(p["ship"]["thrusters"], vector3d(0, 0, std::numeric_limits<double>::quiet_NaN()));
    });
    for (const vector3d& v : {vector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0),
                              vector3d(0, std::numeric_limits<double>::infinity(), 0)}) {
        withPlayer("position not finite", [v](Json& p) { VectorToJson(p["body"]["pos"], v); });
        withPlayer("velocity not finite", [v](Json& p) { VectorToJson(p["dynamic_body"]["vel"], v); });
    }
    Json frameRadius = good;
    frameRadius["space"]["frame"]["radius"] = std::numeric_limits<double>::quiet_NaN();
    cases.emplace_back("frame radius NaN", frameRadius);
    Json twoPlayers = good;
    twoPlayers["space"]["bodies"].push_back(good["space"]["bodies"][playerAt]);
    cases.emplace_back("two players", twoPlayers);
    // The Sun's body listed a second time: two bodies for one system body.
    Json twice = good;
    twice["space"]["bodies"].push_back(saved[sun - 1]);
    cases.emplace_back("the Sun listed twice", twice);

    ExpectRefused(cases);

    // The ends of the same ranges, which play reaches.
    std::vector<std::pair<std::string, Json>> edges;
    for (double time : {Time::kGameTimeLimit, -Time::kGameTimeLimit}) {
        Json edge = good;
        edge["time"] = time;
        edges.emplace_back("time " + edge["time"].dump(), edge);
    }
    Json spent = good;
    spent["space"]["bodies"][playerAt]["ship"]["hull_mass_left"] = 0;
    spent["space"]["bodies"][playerAt]["ship"]["shield_mass_left"] = 0;
    edges.emplace_back("hull and shields spent", spent);
    ExpectLoads(edges);

    for (int version : {91, 93}) {
        Json other = good;
        other["version"] = version;
        const auto cbor = Json::to_cbor(other);
        WriteBytes(Name("bad"), std::string(cbor.begin(), cbor.end()));
        EXPECT_THROW(Load(Name("bad")), SavedGameWrongVersionException) << version;
    }

    // The file itself damaged; uncompressed text and CBOR still load.
    const std::string gz = Bytes(Name("source"));
    std::string flipped = gz;
    flipped[gz.size() / 2] ^= 0x10;
    for (const std::string& bytes :
         {gz.substr(0, gz.size() / 2), flipped, std::string("\x1f\x8b"), std::string()}) {
        WriteBytes(Name("bad"), bytes);
        EXPECT_THROW(Load(Name("bad")), SavedGameCorruptException);
        EXPECT_EQ(Cv::game, nullptr);
    }
    WriteBytes(Name("text"), good.dump());
    delete Load(Name("text"));
    const auto cbor = Json::to_cbor(good);
    WriteBytes(Name("cbor"), std::string(cbor.begin(), cbor.end()));
    delete Load(Name("cbor"));
    EXPECT_EQ(Cv::game, nullptr);
}

// Payloads of indefinite-length strings inside one another, megabytes deep
// but a few kilobytes once compressed as saves are: each refused as damaged,
// with no game left, where the reader would have recursed once per level.
TEST_F(SaveGameTest, NestedIndefiniteStringsAreRefusedAsDamaged) {
    const auto repeated = [](const std::string& heads, size_t times) {
        std::string bytes;
        for (size_t i = 0; i < times; ++i)
            bytes += heads;
        return bytes;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"text", repeated("\x7F", 2 << 20)},
        {"binary", repeated("\x5F", 2 << 20)},
        {"text and binary by turns", repeated("\x7F\x5F", 1 << 20)},
        {"a key", "\xA1" + repeated("\x7F", 2 << 20)},
        {"a value after the version", "\xA2\x67version\x18\x5C\x65space" + repeated("\x5F", 2 << 20)},
    };
    for (const auto& [what, payload] : cases) {
        WriteBytes(Name("bad"), gzip::CompressGZip(payload, "bad.json"));
        EXPECT_THROW(Load(Name("bad")), SavedGameCorruptException) << what;
        EXPECT_EQ(Cv::game, nullptr) << what;
    }
}

// A world at war, saved by the game: two ships attacking each other, a third
// on its way in an arrival cloud attacking the first, and script cargo.
// Copies and edits of its records that a load refuses must be freed without
// touching a body already freed (the sanitizer sees it), and only clouds,
// carrying only ships, belong in the game's own list of clouds.
TEST_F(SaveGameTest, DamagedWorldsAreRefusedAndFreedSafely) {
    ASSERT_EQ(luaL_dostring(L, sharedCargoScript), LUA_OK) << lua_tostring(L, -1);
    LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
    NewGame();
    Space* space = Cv::game->GetSpace();
    const auto shipAt = [&](double x) {
        auto* ship = new Ship("courier");
        ship->SetFrame(Player()->GetFrame());
        ship->SetPosition(Player()->GetPosition() + vector3d(x, 0, 0));
        return ship;
    };
    Ship* first = shipAt(20000);
    Ship* second = shipAt(24000);
    // Out of space while it travels.
    auto* third = new Ship("courier");
    third->SetFlightState(Ship::FlightState::HYPERSPACE);
    first->AIKill(second);
    second->AIKill(first);
    third->AIKill(first);
    space->AddBody(first);
    space->AddBody(second);
    auto* cloud = new HyperspaceCloud(third, Cv::game->GetTime(), Cv::game->GetTime() + 1000, true);
    cloud->SetFrame(Player()->GetFrame());
    cloud->SetPosition(Player()->GetPosition() + vector3d(28000, 0, 0));
    space->AddBody(cloud);
    ASSERT_EQ(luaL_dostring(L, "return SharedCargo.New('Gold')"), LUA_OK) << lua_tostring(L, -1);
    auto* cargo = new CargoBody(LuaRef(L, -1));
    lua_pop(L, 1);
    cargo->SetFrame(Player()->GetFrame());
    cargo->SetPosition(Player()->GetPosition() + vector3d(0, 20000.0, 0));
    space->AddBody(cargo);
    SaveGameManager::SaveGame(Name("war"), Cv::game);
    EndGame();
    const Json good = SaveGameManager::LoadGameToJson(Name("war"));
    delete Load(Name("war"));
    Cv::game = nullptr;
    Cv::player = nullptr;

    const Json& bodies = good["space"]["bodies"];
    int firstAt = -1, secondAt = -1, cloudAt = -1, cargoAt = -1, sunAt = -1;
    for (int i = 0; i < int(bodies.size()); ++i) {
        const Json& b = bodies[i];
        if (b.contains("is_not_in_space"))
            continue;
        if (b.contains("hyperspace_cloud"))
            cloudAt = i;
        else if (b.contains("cargo_body"))
            cargoAt = i;
        else if (b["body_type"] == int(OBJECT_STAR))
            sunAt = i;
        else if (b.contains("ship") && b["ship"].contains("ai_command"))
            (firstAt < 0 ? firstAt : secondAt) = i;
    }
    ASSERT_TRUE(firstAt >= 0 && secondAt > firstAt && cloudAt >= 0 && cargoAt >= 0 && sunAt >= 0);
    const Json& carried = bodies[cloudAt]["hyperspace_cloud"]["ship"];
    ASSERT_TRUE(carried["ship"].contains("ai_command"));

    std::vector<std::pair<std::string, Json>> cases;
    const auto add = [&](const std::string& what, const std::function<void(Json&)>& change) {
        Json bad = good;
        change(bad);
        cases.emplace_back(what, bad);
    };
    const auto commandOf = [](Json& ship) -> Json& {
        return ship["ship"]["ai_command"]["common_ai_command"]["index_for_body"];
    };
    // A command whose body is another one, listed before its own.
    add("an attacker listed twice", [&](Json& d) { d["space"]["bodies"].push_back(bodies[firstAt]); });
    add("an edited body index", [&](Json& d) { commandOf(d["space"]["bodies"][secondAt]) = firstAt + 1; });
    add("a cloud carrying a copy", [&](Json& d) {
        Json copy = bodies[cloudAt];
        copy["hyperspace_cloud"]["ship"] = bodies[firstAt];
        d["space"]["bodies"].push_back(copy);
    });
    // The game's own clouds.
    add("a star in the game's clouds", [&](Json& d) { d["hyperspace_clouds"].push_back(bodies[sunAt]); });
    add("an unknown body in the game's clouds", [&](Json& d) {
        Json unknown = bodies[sunAt];
        unknown["body_type"] = 99;
        d["hyperspace_clouds"].push_back(unknown);
    });
    add("a ship in the game's clouds", [&](Json& d) { d["hyperspace_clouds"].push_back(carried); });
    add("a cloud carrying a star", [&](Json& d) {
        Json copy = bodies[cloudAt];
        copy["hyperspace_cloud"]["ship"] = bodies[sunAt];
        d["hyperspace_clouds"].push_back(copy);
    });
    // Its ship's command names the ship of the cloud in space.
    add("a copy in the game's clouds", [&](Json& d) { d["hyperspace_clouds"].push_back(bodies[cloudAt]); });
    // Scripts' tables named by a NaN identity, and a NaN held by a reference.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    add("a NaN module table id", [&](Json& d) { d["lua_modules_json"]["ref"] = nan; });
    add("a NaN cargo", [&](Json& d) { d["space"]["bodies"][cargoAt]["cargo_body"]["lua_ref_json"] = nan; });
    // Positions whose text is not three numbers.
    for (const char* text : {"(a,b,c)", "(1,2)", "()"})
        add(text, [&](Json& d) { d["space"]["bodies"][firstAt]["body"]["pos"] = text; });
    // Cargo as play never leaves it: a timer or hit points that are not
    // numbers, hit points below 0 (destroyed), quantities beyond 1 to 255.
    const auto cargoOf = [&](Json& d) -> Json& { return d["space"]["bodies"][cargoAt]["cargo_body"]; };
    add("a cargo timer NaN", [&](Json& d) { cargoOf(d)["self_destruct_timer"] = nan; });
    add("a cargo timer past single precision", [&](Json& d) { cargoOf(d)["self_destruct_timer"] = 1e300; });
    add("cargo hit points NaN", [&](Json& d) { cargoOf(d)["hit_points"] = nan; });
    add("cargo hit points below 0", [&](Json& d) { cargoOf(d)["hit_points"] = -0.5; });
    for (const Json& quantity : {Json(-5), Json(int64_t(1) << 40), Json(0), Json(256), Json(1.5)})
        add("cargo quantity " + quantity.dump(), [&](Json& d) { cargoOf(d)["quantity"] = quantity; });
    // Clouds that move by no number, in space or carried through hyperspace.
    const auto driftNaN = [&](Json& cloud) {
        VectorToJson(cloud["hyperspace_cloud"]["vel"], vector3d(nan, 0, 0));
    };
    add("a cloud velocity NaN", [&](Json& d) { driftNaN(d["space"]["bodies"][cloudAt]); });
    add("a carried cloud velocity NaN", [&](Json& d) {
        Json copy = bodies[cloudAt];
        copy["hyperspace_cloud"]["ship"]["ship"].erase("ai_command");
        driftNaN(copy);
        d["hyperspace_clouds"].push_back(copy);
    });
    ExpectRefused(cases);

    // The ends of the cargo's ranges, which play makes: a full container, one
    // from before quantities were kept, one whose timer runs out at the next
    // step or never, one with no hit points left.
    std::vector<std::pair<std::string, Json>> edges;
    const auto edge = [&](const std::string& what, const std::function<void(Json&)>& change) {
        Json document = good;
        change(document);
        edges.emplace_back(what, document);
    };
    edge("255 units", [&](Json& d) { cargoOf(d)["quantity"] = 255; });
    edge("no quantity", [&](Json& d) { cargoOf(d).erase("quantity"); });
    edge("timer run out", [&](Json& d) { cargoOf(d)["self_destruct_timer"] = -1; });
    edge("no timer", [&](Json& d) { cargoOf(d)["self_destruct_timer"] = 0; });
    edge("no hit points left", [&](Json& d) { cargoOf(d)["hit_points"] = 0; });
    ExpectLoads(edges);

    // A cloud carried through hyperspace with its ship still loads. It goes
    // nowhere: the next jump frees it with its ship (else LeakSanitizer
    // reports both at the end).
    Json carriedCloud = good;
    carriedCloud["hyperspace_clouds"].push_back(bodies[cloudAt]);
    carriedCloud["hyperspace_clouds"][0]["hyperspace_cloud"]["ship"]["ship"].erase("ai_command");
    const auto cbor = Json::to_cbor(carriedCloud);
    WriteBytes(Name("carried"), std::string(cbor.begin(), cbor.end()));
    Game* loaded = Load(Name("carried"));
    EXPECT_EQ(loaded->GetHyperspaceCloudCount(), 1u);
    PlayerHyperspace::Of(Player()).dest = NearbySystem();
    PlayerHyperspace::Of(Player()).duration = 1000.0;
    loaded->WantHyperspace();
    loaded->TimeStep(1.0f / 60.0f);
    ASSERT_TRUE(loaded->IsHyperspace());
    EXPECT_EQ(loaded->GetHyperspaceCloudCount(), 0u);
}

// What play leaves at the ends of the ranges a load keeps comes back: a game
// at the calendar's end, a ship and a container being destroyed (saved by a
// script before they leave the Space at the end of the step) with none of
// their hull or hit points left, a container of 255 units. A clock run past
// the calendar is not saved, and no game starts beyond it.
TEST_F(SaveGameTest, PlayAtTheEndsOfItsRangesSavesAndLoads) {
    for (double time : {2 * Time::kGameTimeLimit, -Time::kGameTimeLimit - 1, std::nan("")})
        EXPECT_THROW(delete new Game(Sun(), time, "courier"), std::invalid_argument) << time;
    EXPECT_EQ(Cv::game, nullptr);

    ASSERT_EQ(luaL_dostring(L, sharedCargoScript), LUA_OK) << lua_tostring(L, -1);
    LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
    Cv::game = new Game(Sun(), Time::kGameTimeLimit, "courier");
    Space* space = Cv::game->GetSpace();
    auto* ship = new Ship("courier");
    ship->SetFrame(Player()->GetFrame());
    ship->SetPosition(Player()->GetPosition() + vector3d(20000, 0, 0));
    space->AddBody(ship);
    const auto addCargo = [&](double y, uint8_t quantity) {
        EXPECT_EQ(luaL_dostring(L, "return SharedCargo.New('Gold')"), LUA_OK);
        auto* cargo = new CargoBody(LuaRef(L, -1), 0.0f, quantity);
        lua_pop(L, 1);
        cargo->SetFrame(Player()->GetFrame());
        cargo->SetPosition(Player()->GetPosition() + vector3d(0, y, 0));
        space->AddBody(cargo);
        return cargo;
    };
    addCargo(20000, 255);
    CargoBody* doomed = addCargo(30000, 1);
    ship->OnDamage(nullptr, 1e9f, CollisionContact());
    doomed->OnDamage(nullptr, 1500.0f, CollisionContact());
    ASSERT_TRUE(ship->IsDead() && doomed->IsDead());
    SaveGameManager::SaveGame(Name("ends"), Cv::game);
    EndGame();

    Game* loaded = Load(Name("ends"));
    EXPECT_EQ(loaded->GetTime(), Time::kGameTimeLimit);
    std::vector<float> hulls, hitPoints;
    std::vector<int> quantities;
    for (Body* b : loaded->GetSpace()->GetBodies()) {
        if (b->GetType() == OBJECT_SHIP)
            hulls.push_back(static_cast<Ship*>(b)->GetHullMassLeft());
        if (b->GetType() == OBJECT_CARGOBODY) {
            quantities.push_back(static_cast<CargoBody*>(b)->GetQuantity());
            hitPoints.push_back(static_cast<CargoBody*>(b)->GetHitPoints());
        }
    }
    EXPECT_EQ(hulls, std::vector<float>{0.0f});
    EXPECT_EQ(quantities, (std::vector<int>{255, 1}));
    EXPECT_EQ(hitPoints, (std::vector<float>{1.0f, 0.0f}));

    const std::string old = Bytes(Name("ends"));
    loaded->TimeStep(1.0f / 60.0f);
    ASSERT_GT(loaded->GetTime(), Time::kGameTimeLimit);
    EXPECT_THROW(SaveGameManager::SaveGame(Name("ends"), loaded), SavedGameUnloadableException);
    EXPECT_EQ(Bytes(Name("ends")), old);
    EXPECT_FALSE(Leftovers());
}
