// The player's controller in save games: save, load and save again, the
// targets by index, and the saves it refuses.

#include "../support/SavedSpace.h"
#include "PlayerTest.h"

#include "core/SavedGameCorruptException.h"

using FlightControlState = ShipControllerFlightControlState;

namespace {

// Saves one body on its own rather than a whole Space. Targets are written as body indices, so the
// Space's index must be up to date before the call; the tests that save a lone ship call
// GenBodyIndex first.
nlohmann::json Saved(Ship& ship, Space* space) {
    nlohmann::json j = nlohmann::json::object();
    ship.ToJson(j, space);
    return j;
}

} // namespace

// The controller is given a distinct setting for each thing it saves, then written, read into a
// second Player and written again. Comparing the two texts catches a field lost in either
// direction, and the getters in between show that the targets came back as the right ships.
TEST_F(PlayerTest, ControllerSaveLoadSaveGivesTheSameJson) {
    Player* player = AddPlayer();
    Ship* enemy = Add("courier", vector3d(0, 0, -5000));
    Ship* friendly = Add("freighter", vector3d(0, 3000, 0));
    PlayerShipController* c = player->GetPlayerController();
    c->SetFlightControlState(FlightControlState::CONTROL_FIXHEADING_NORMAL);
    c->ChangeCruiseSpeed(123.5);
    c->SetCruiseDirection(CruiseDirection::CRUISE_UP);
    c->SetSpeedLimit(250);
    c->SetSpeedLimiterActive(true);
    c->SetFollowMode(FollowMode::FOLLOW_ORI);
    c->SetLowThrustPower(0.4f);
    c->SetRotationDamping(false);
    // With false the follow target stays as it is; true would make the enemy the follow target as
    // well. It is set on its own below, so the combat and follow indices differ in the save.
    c->SetCombatTarget(enemy, false);
    c->SetNavTarget(friendly);
    c->SetFollowTarget(friendly);

    m_space->GenBodyIndex();
    const nlohmann::json first = Saved(*player, m_space.get());
    const nlohmann::json& saved = first["ship"]["player_ship_controller"];
    EXPECT_EQ(first["ship"]["controller_type"], 1);
    // The enums are saved as plain numbers, so these checks pin the values: renumbering an enum
    // would still pass the round trip but change the meaning of existing saves.
    EXPECT_EQ(saved["flight_control_state"], 4);
    EXPECT_EQ(saved["cruise_direction"], 1);
    EXPECT_EQ(saved["follow_mode"], 1);
    EXPECT_EQ(saved["index_for_combat_target"], m_space->GetIndexForBody(enemy));
    EXPECT_NE(saved["index_for_nav_target"], 0);

    Body* body = Body::FromJson(first, m_space.get());
    ASSERT_NE(body, nullptr);
    auto* loaded = dynamic_cast<Player*>(body);
    ASSERT_NE(loaded, nullptr);
    // FromJson only has the indices; the targets are looked up in this step, so it must come
    // before the getters. The Space still holds the original ships, hence the same pointers are
    // expected.
    loaded->PostLoadFixup(m_space.get());
    EXPECT_EQ(loaded->GetCombatTarget(), enemy);
    EXPECT_EQ(loaded->GetNavTarget(), friendly);
    EXPECT_EQ(loaded->GetFollowTarget(), friendly);
    EXPECT_EQ(Saved(*loaded, m_space.get()).dump(1), first.dump(1));
    // The loaded player was never added to the Space, so the test has to free it.
    delete loaded;
}

TEST_F(PlayerTest, BadControllerSavesAreCorrupt) {
    Player* player = AddPlayer();
    m_space->GenBodyIndex();
    const nlohmann::json good = Saved(*player, m_space.get());
    // Optional keys may be missing; the follow index then names no body.
    nlohmann::json old = good;
    for (const char* key : {"cruise_speed", "cruise_direction", "speed_limit", "speed_limiter_active",
                            "follow_mode", "index_for_follow_target"})
        old["ship"]["player_ship_controller"].erase(key);
    // A boolean is accepted for this key, and true loads as 1.0; text in the same place is refused
    // in the table below.
    old["ship"]["player_ship_controller"]["low_thrust_power"] = true;
    {
        std::unique_ptr<Body> b(Body::FromJson(old, m_space.get()));
        auto* loaded = static_cast<Player*>(b.get());
        loaded->PostLoadFixup(m_space.get());
        EXPECT_EQ(loaded->GetFollowTarget(), nullptr);
        EXPECT_EQ(loaded->GetPlayerController()->GetLowThrustPower(), 1.0f);
    }

    // One way to spoil a good save. As a null value means removal, the table cannot express a key
    // that is present but holds JSON null.
    struct Case {
        const char* what;
        const char* key;      // null: the whole object
        nlohmann::json value; // null: the key is removed
    } cases[] = {
        {"no controller object", nullptr, nullptr},
        {"controller not an object", nullptr, 3},
        {"no flight control state", "flight_control_state", nullptr},
        {"state past the autopilot", "flight_control_state", 10},
        {"negative state", "flight_control_state", -1},
        {"cruise direction 2", "cruise_direction", 2},
        {"follow mode 2", "follow_mode", 2},
        {"no low thrust power", "low_thrust_power", nullptr},
        {"low thrust power as text", "low_thrust_power", "high"},
        {"no rotation damping", "rotation_damping", nullptr},
        {"rotation damping as a number", "rotation_damping", 1},
        {"no combat index", "index_for_combat_target", nullptr},
        {"no nav index", "index_for_nav_target", nullptr},
        {"negative nav index", "index_for_nav_target", -3},
        {"limiter flag as text", "speed_limiter_active", "yes"},
        {"cruise speed as text", "cruise_speed", "fast"},
        {"non-finite cruise speed", "cruise_speed", std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one thing is wrong in it. For example,
        // "cruise_direction" with 2 overwrites that key alone, while a null key with 3 replaces
        // the whole controller object by the number 3.
        nlohmann::json bad = good;
        nlohmann::json& ship = bad["ship"];
        if (!c.key) {
            if (c.value.is_null())
                ship.erase("player_ship_controller");
            else
                ship["player_ship_controller"] = c.value;
        } else if (c.value.is_null()) {
            ship["player_ship_controller"].erase(c.key);
        } else {
            ship["player_ship_controller"][c.key] = c.value;
        }
        // If the load throws, delete is never reached; if it wrongly succeeds, the body is freed
        // and the case fails by name. The infinite speed reaches the loader because the JSON is
        // passed in memory: dumped to text it would become null.
        EXPECT_THROW(delete Body::FromJson(bad, m_space.get()), SavedGameCorruptException) << c.what;
    }
    // A player whose save names the plain controller.
    nlohmann::json plain = good;
    // The player's controller object stays in the save, so the type number alone must cause the
    // refusal.
    plain["ship"]["controller_type"] = 0;
    EXPECT_THROW(delete Body::FromJson(plain, m_space.get()), SavedGameCorruptException);
}

// A whole Space saved and loaded: the ship whose save names the player's
// controller (type 1) comes back flown by it, with its modes, and its keys
// work again; an AI ship keeps the plain controller. Only the player's ship
// may name the player's controller.
TEST_F(PlayerTest, ASavedSpaceBringsThePlayersControllerBack) {
    Ship::RegisterRestorer();
    m_space.reset(); // one Space at a time: frames are shared
    // Assigning without the reset above would build the new Space before the old one is destroyed.
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0));
    Player* player = AddPlayer(vector3d(0, 3e10, 0));
    Ship* other = Add("freighter", vector3d(0, 3e10, 3000));
    PlayerShipController* c = player->GetPlayerController();
    c->SetFlightControlState(FlightControlState::CONTROL_FIXSPEED);
    // Entering cruise control matches the speed to the ship's, and ChangeCruiseSpeed adds to it.
    // Adding the difference gives 80 whatever the start, provided the mode is set first.
    c->ChangeCruiseSpeed(80 - c->GetCruiseSpeed());
    c->SetNavTarget(other);
    nlohmann::json doc = SavedSpace(*m_space);
    // From here player, other and c dangle; only the JSON carries over.
    m_space.reset(); // its player leaves the input manager
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), doc, 0.0);
    Space* loaded = m_space.get();
    Player* back = nullptr;
    Ship* otherBack = nullptr;
    for (Body* b : loaded->GetBodies()) {
        // A Player is also a Ship, so its type is asked first, lest it be taken for the other
        // ship.
        if (b->IsType(OBJECT_PLAYER))
            back = static_cast<Player*>(b);
        else if (b->IsType(OBJECT_SHIP))
            otherBack = static_cast<Ship*>(b);
    }
    ASSERT_NE(back, nullptr);
    ASSERT_NE(otherBack, nullptr);
    EXPECT_EQ(back->GetController()->GetType(), 1);
    EXPECT_EQ(otherBack->GetController()->GetType(), 0);
    PlayerShipController* cb = back->GetPlayerController();
    EXPECT_EQ(cb->GetFlightControlState(), FlightControlState::CONTROL_FIXSPEED);
    EXPECT_EQ(cb->GetCruiseSpeed(), 80.0);
    // The index must resolve to the freighter of the new Space, not to anything from the old one.
    EXPECT_EQ(back->GetNavTarget(), otherBack);
    nlohmann::json again = SavedSpace(*loaded);
    EXPECT_EQ(again.dump(1), doc.dump(1));
    // V toggles cruise control off on the loaded ship.
    Input({InputTest::KeyEvent(SDLK_v, true), InputTest::KeyEvent(SDLK_v, false)});
    EXPECT_EQ(cb->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);

    // A plain ship whose save names the player's controller is corrupt.
    nlohmann::json bad = Saved(*otherBack, loaded);
    bad["ship"]["controller_type"] = 1;
    // The controller object is copied from the player's own valid save, so nothing in it can be
    // the reason for the refusal: what is wrong is that a plain ship names it.
    bad["ship"]["player_ship_controller"] = Saved(*back, loaded)["ship"]["player_ship_controller"];
    EXPECT_THROW(delete Body::FromJson(bad, loaded), SavedGameCorruptException);
}
