// Saves no play makes, hand-edited or damaged: each is refused as damaged,
// leaves no game, and frees what it had built without touching a body twice.

#include "SaveGameTest.h"

#include <functional>

#include "core/Compression.h"
#include "core/DateTime.h"
#include "core/JsonForms.h"
#include "world/CargoBody.h"
#include "world/HyperspaceCloud.h"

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
