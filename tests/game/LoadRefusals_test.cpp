// A refused load says which check refused it, and the game in progress,
// kept in memory while another save loads in its place, is built again as a
// save file of it would build it.

#include "SaveGameTest.h"

#include <functional>
#include <limits>

#include "core/Lang.h"

namespace {

// Frees a built game's document at once.
void FreeNow(Job* job) {
    job->OnRun();
    delete job;
}

} // namespace

// Each damaged document is refused with the field or bound its check knows
// and the file of the check.
TEST_F(SaveGameTest, RefusalsNameTheirCheck) {
    // The texts the player is told, in English.
    Lang::MakeCore(Lang::GetResource("core", "en"));
    const Json good = SavedDocument();
    const size_t playerAt = good["player"].get<size_t>() - 1;
    const struct {
        const char* what;
        std::function<void(Json&)> edit;
        const char* detail;
        const char* place;
        // What the player is told is wrong, where the check has their words
        // for it; the detail otherwise.
        const char* told = nullptr;
    } cases[] = {
        {"no game time", [](Json& d) { d.erase("time"); }, "the save has no \"time\"",
         "(src/game/GameJson.cpp:"},
        {"a flag that is a text", [](Json& d) { d["want_hyperspace"] = "yes"; },
         "type must be boolean, but is string", "(src/game/GameJson.cpp:"},
        {"a hull below nought",
         [playerAt](Json& d) { d["space"]["bodies"][playerAt]["ship"]["hull_mass_left"] = -1; },
         "\"hull_mass_left\" = -1 is not within [0, ", "(src/ship/ShipJson.cpp:"},
        {"1000 t in the courier's 16 t hold",
         [playerAt](Json& d) {
             d["space"]["bodies"][playerAt]["body"]["properties"]["usedCargo"] = {"num", 1000};
         },
         "a courier's hold: its size \"totalCargo\" and use \"usedCargo\" are not whole numbers with the use "
         "within the size: \"totalCargo\" = 16, \"usedCargo\" = 1000",
         "(src/ship/ShipJson.cpp:",
         "What is wrong: the ship's hold holds 1000 t of cargo, where it has room for 16 t."},
        {"a table of the scripts known by NaN",
         [](Json& d) { d["lua_modules_json"]["ref"] = std::numeric_limits<double>::quiet_NaN(); },
         "the identity \"ref\" NaN", "(src/lua/LuaSerializer.cpp:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json document = good;
        c.edit(document);
        try {
            delete SaveGameManager::BuildGame(std::move(document), FreeNow);
            ADD_FAILURE() << "loaded";
        } catch (const SavedGameCorruptException& e) {
            const std::string reason = e.Reason();
            EXPECT_NE(reason.find(c.detail), std::string::npos) << reason;
            EXPECT_NE(reason.find(c.place), std::string::npos) << reason;
            // What the player is told: the refusal, and under it what is
            // wrong.
            const std::string told = SaveGameManager::LoadRefusal("x");
            EXPECT_EQ(told.rfind(std::string(Lang::GAME_LOAD_CORRUPT) + "\n", 0), 0u) << told;
            EXPECT_NE(told.find(c.told ? c.told : c.detail), std::string::npos) << told;
            if (c.told)
                EXPECT_EQ(told.find(c.detail), std::string::npos) << told;
        }
        EXPECT_EQ(Cv::game, nullptr);
    }
}

// The kept document is the one a save file of the game holds, and builds the
// game again where it was.
TEST_F(SaveGameTest, KeptGameIsBuiltAgainAsItWas) {
    NewGame();
    for (int i = 0; i < 30; ++i)
        Cv::game->TimeStep(1.0f / 60.0f);
    const double time = Cv::game->GetTime();
    const vector3d position = Player()->GetPosition();
    Json kept = SaveGameManager::SaveToDocument(Cv::game);
    SaveGameManager::SaveGame(Name("file"), Cv::game);
    EndGame();
    Json file = SaveGameManager::LoadGameToJson(Name("file"));
    // But for the whole seconds played, which may have turned between the
    // two, and the numbers the scripts' tables are known by in each.
    Json keptRest = kept;
    for (Json* document : {&keptRest, &file}) {
        (*document)["game_info"].erase("duration");
        document->erase("lua_modules_json");
    }
    EXPECT_TRUE(keptRest == file) << Json::diff(keptRest, file).dump().substr(0, 2000);

    Game* game = SaveGameManager::BuildGame(std::move(kept), FreeNow);
    ASSERT_EQ(Cv::game, game);
    EXPECT_EQ(game->GetTime(), time);
    EXPECT_EQ(Player()->GetPosition(), position);
    EndGame();
}
