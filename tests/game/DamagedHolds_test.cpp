// Holds as no play leaves them: a scoop adds a container's units to the
// hold's used count and to its commodity's count, within the hold's size.
// A save of a courier (a 16 t hold) carrying 10 t of ore, hand-edited, is
// refused as damaged for each other hold; and a game whose scripts set one
// is not saved, the earlier save of its name kept.

#include "SaveGameTest.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// Gives the player's courier 10 t of metal ore, as a scoop does: the used
// count and the count by commodity in its script component "cargo".
void LoadTenTonnes(lua_State* L, ::Player* player) {
    player->properties.Set("usedCargo", 10.0);
    // Ships reach the scripts as ModelBody's subclass.
    LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
    LuaObject<Ship>::PushToLua(player);
    ASSERT_EQ(luaL_dostring(L, "return {cargo = {metal_ore = 10}}"), LUA_OK) << lua_tostring(L, -1);
    lua_setuservalue(L, -2);
    lua_pop(L, 1);
}

// The saved count of a commodity in a body's "cargo" component: the value
// after its name among the table's keys and values.
Json& SavedCount(Json& body, const std::string& commodity) {
    Json& entries = body["lua_components"]["cargo"]["table"];
    for (size_t i = 0; i + 1 < entries.size(); i += 2)
        if (entries[i] == commodity)
            return entries[i + 1];
    throw std::runtime_error("no count of " + commodity);
}

} // namespace

TEST_F(SaveGameTest, HoldsNoPlayMakesAreRefused) {
    NewGame();
    ASSERT_NO_FATAL_FAILURE(LoadTenTonnes(L, Player()));
    SaveGameManager::SaveGame(Name("hold"), Cv::game);
    EndGame();
    const Json good = SaveGameManager::LoadGameToJson(Name("hold"));
    const size_t playerAt = good["player"].get<size_t>() - 1;
    Json saved = good;
    ASSERT_EQ(SavedCount(saved["space"]["bodies"][playerAt], "metal_ore"), 10.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Edits of the player's properties and of its count of ore.
    using Edit = std::function<void(Json & properties, Json & ore)>;
    const std::pair<const char*, Edit> refusedEdits[] = {
        {"1000 t in the 16 t hold",
         [](Json& p, Json& ore) {
             p["usedCargo"] = {"num", 1000};
             ore = 1000;
         }},
        {"a used count of -100",
         [](Json& p, Json&) {
             p["usedCargo"] = {"num", -100};
         }},
        {"a used count of NaN",
         [nan](Json& p, Json&) {
             p["usedCargo"] = {"num", nan};
         }},
        {"a used count that is a text",
         [](Json& p, Json&) {
             p["usedCargo"] = {"str", "ten"};
         }},
        {"a used count of 10.5",
         [](Json& p, Json& ore) {
             p["usedCargo"] = {"num", 10.5};
             ore = 10.5;
         }},
        {"a count of NaN", [nan](Json&, Json& ore) { ore = nan; }},
        {"a count that is a text", [](Json&, Json& ore) { ore = "ten"; }},
        {"a count of -10", [](Json&, Json& ore) { ore = -10; }},
        {"counts short of the used count", [](Json&, Json& ore) { ore = 4; }},
        {"no used count for the ore", [](Json& p, Json&) { p.erase("usedCargo"); }},
        {"a hold of -16 t",
         [](Json& p, Json&) {
             p["totalCargo"] = {"int", -16};
         }},
        {"a hold of 2^40 t",
         [](Json& p, Json&) {
             p["totalCargo"] = {"int", int64_t(1) << 40};
         }},
        {"a hold that is a text",
         [](Json& p, Json&) {
             p["totalCargo"] = {"str", "big"};
         }},
        {"a hold smaller than its cargo",
         [](Json& p, Json&) {
             p["totalCargo"] = {"int", 9};
         }},
    };
    std::vector<std::pair<std::string, Json>> refused;
    for (const auto& [what, edit] : refusedEdits) {
        Json document = good;
        Json& player = document["space"]["bodies"][playerAt];
        edit(player["body"]["properties"], SavedCount(player, "metal_ore"));
        refused.emplace_back(what, std::move(document));
    }
    // A count of the hold's under no commodity's name.
    Json unnamed = good;
    unnamed["space"]["bodies"][playerAt]["lua_components"]["cargo"]["table"] = Json::array({1.0, 10.0});
    refused.emplace_back("a count under no name", std::move(unnamed));
    ExpectRefused(refused);

    // The ends play reaches: a full hold, and an empty one that never took
    // anything.
    Json full = good;
    Json& fullPlayer = full["space"]["bodies"][playerAt];
    fullPlayer["body"]["properties"]["usedCargo"] = {"num", 16};
    SavedCount(fullPlayer, "metal_ore") = 16;
    Json empty = good;
    empty["space"]["bodies"][playerAt]["body"]["properties"].erase("usedCargo");
    empty["space"]["bodies"][playerAt]["lua_components"].erase("cargo");
    ExpectLoads({{"a full hold", full}, {"an empty hold", empty}});
}

// A hold a script set as no play makes it is not saved: the old save of the
// name stays as it was. Set back as play leaves it, the game saves.
TEST_F(SaveGameTest, HoldsNoLoadTakesBackAreNotSaved) {
    NewGame();
    ASSERT_NO_FATAL_FAILURE(LoadTenTonnes(L, Player()));
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    const std::string old = Bytes(Name("kept"));
    ::Player* player = Player();
    const std::pair<const char*, std::function<void()>> breaks[] = {
        {"a used count of -100", [&] { player->properties.Set("usedCargo", -100.0); }},
        {"a used count past the hold", [&] { player->properties.Set("usedCargo", 17.0); }},
        {"a used count that is a text", [&] { player->properties.Set("usedCargo", std::string("ten")); }},
        {"a hold smaller than its cargo", [&] { player->properties.Set("totalCargo", int64_t(9)); }},
        {"a count of NaN", [&] { ASSERT_EQ(luaL_dostring(L, "ore.metal_ore = 0/0"), LUA_OK); }},
        {"counts short of the used count", [&] { ASSERT_EQ(luaL_dostring(L, "ore.metal_ore = 4"), LUA_OK); }},
    };
    LuaObject<Ship>::PushToLua(player);
    lua_getuservalue(L, -1);
    lua_getfield(L, -1, "cargo");
    lua_setglobal(L, "ore");
    lua_pop(L, 2);
    for (const auto& [what, breakIt] : breaks) {
        SCOPED_TRACE(what);
        breakIt();
        ExpectNotSaved(Cv::game, Name("kept"), old);
        player->properties.Set("usedCargo", 10.0);
        player->properties.Set("totalCargo", int64_t(16));
        ASSERT_EQ(luaL_dostring(L, "ore.metal_ore = 10"), LUA_OK);
    }
    SaveGameManager::SaveGame(Name("kept"), Cv::game);
    EndGame();
    EXPECT_NE(Load(Name("kept")), nullptr);
    EndGame();
}
