// Whole games saved and loaded back: what a save keeps, the old save kept
// when a save fails or is refused, names, and what play leaves at the ends
// of the ranges a load keeps.

#include "SaveGameTest.h"

#include "../support/CanonicalSave.h"

#include <algorithm>
#include <functional>

#include "collision/CollisionContact.h"
#include "core/DateTime.h"
#include "core/JsonForms.h"
#include "game/SaveGameExceptions.h"
#include "scenegraph/NavLights.h"
#include "ship/Sensors.h"
#include "world/CargoBody.h"
#include "world/HyperspaceCloud.h"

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
        ExpectNotSaved(Cv::game, Name("kept"), old);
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
    ExpectNotSaved(Cv::game, Name("kept"), old);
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
    ExpectNotSaved(loaded, Name("ends"), old);
}
