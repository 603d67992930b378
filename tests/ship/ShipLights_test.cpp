// Every ship's navigation lights and sensors: made with the ship and anew by
// a type change, blinking while the gear is down, saved with the ship.

#include "ShipInSpaceTest.h"

#include "core/SavedGameCorruptException.h"
#include "scenegraph/Billboard.h"
#include "scenegraph/NavLights.h"
#include "ship/Sensors.h"

#include <set>

namespace {

using Colour = SceneGraph::NavLights::LightColor;

// The colours of the ship's lights that show now.
std::set<int> Shown(const Ship& ship) {
    std::set<int> shown;
    for (const auto& [group, bulbs] : ship.GetNavLights().GetGroups())
        for (const auto& bulb : bulbs)
            if (bulb.billboard->GetNodeMask() != 0)
                shown.insert(bulb.color);
    return shown;
}

TEST_F(ShipInSpace, LightsBlinkWhileTheGearIsDownAndAreSaved) {
    Ship* ship = Add("courier");
    // The courier's red left, green right and white tail lights, switched on.
    std::multiset<int> colours;
    for (const auto& [group, bulbs] : ship->GetNavLights().GetGroups())
        for (const auto& bulb : bulbs)
            colours.insert(bulb.color);
    EXPECT_EQ(colours, (std::multiset<int>{Colour::NAVLIGHT_LEFT_OR_OCCUPIED, Colour::NAVLIGHT_RIGHT_OR_FREE,
                                           Colour::NAVLIGHT_STATIC}));
    EXPECT_TRUE(ship->GetNavLights().IsEnabled());

    // Gear up: off, their clock stands.
    Step(0.5f);
    EXPECT_FALSE(ship->GetNavLights().IsEnabled());
    EXPECT_EQ(ship->GetNavLights().GetTime(), 0);
    EXPECT_TRUE(Shown(*ship).empty());

    // Gear going down (0.075 after the first step): red in the first half
    // of the 2 s period, green in the second, the tail always; the clock
    // runs by the steps. Eighths worked by hand: floor((t mod 2) / 0.25).
    ASSERT_TRUE(ship->SetWheelState(true));
    const std::set<int> red = {Colour::NAVLIGHT_LEFT_OR_OCCUPIED, Colour::NAVLIGHT_STATIC};
    const std::set<int> green = {Colour::NAVLIGHT_RIGHT_OR_FREE, Colour::NAVLIGHT_STATIC};
    const struct {
        float step;
        float clock; // the lights' time after the step
        const std::set<int>& shown;
    } steps[] = {{0.25f, 0.25f, red},   // eighth 1
                 {0.5f, 0.75f, red},    // eighth 3
                 {0.25f, 1.0f, green},  // eighth 4
                 {0.75f, 1.75f, green}, // eighth 7
                 {0.5f, 2.25f, red}};   // eighth 1 of the next period
    for (const auto& s : steps) {
        Step(s.step);
        EXPECT_TRUE(ship->GetNavLights().IsEnabled());
        EXPECT_EQ(ship->GetNavLights().GetTime(), s.clock);
        EXPECT_EQ(Shown(*ship), s.shown) << "at " << s.clock;
    }

    // The save holds the clock and the switch; a save without them (written
    // before ships kept their lights) loads with fresh ones.
    nlohmann::json saved = nlohmann::json::object();
    ship->SaveToJson(saved, m_space.get());
    EXPECT_EQ(saved["ship"]["nav_lights"], (nlohmann::json{{"time", 2.25}, {"enabled", true}}));
    EXPECT_EQ(Ship(saved, m_space.get()).GetNavLights().GetTime(), 2.25f);
    saved["ship"].erase("nav_lights");
    const Ship older(saved, m_space.get());
    EXPECT_EQ(older.GetNavLights().GetTime(), 0);
    EXPECT_TRUE(older.GetNavLights().IsEnabled());

    // Gear up again (2.25 s at 0.3 per second from 0.675): off.
    ASSERT_TRUE(ship->SetWheelState(false));
    Step(2.5f);
    EXPECT_FALSE(ship->GetNavLights().IsEnabled());
    EXPECT_EQ(ship->GetNavLights().GetTime(), 2.25f);
    EXPECT_TRUE(Shown(*ship).empty());
}

TEST_F(ShipInSpace, ATypeChangeMakesNewLightsAndSensors) {
    Ship* ship = Add("courier");
    ship->SetWheelState(true);
    Step(0.5f);
    const SceneGraph::NavLights* oldLights = &ship->GetNavLights();
    const Sensors* oldSensors = &ship->GetSensors();
    ship->SetShipType("freighter");
    EXPECT_NE(&ship->GetNavLights(), oldLights);
    EXPECT_NE(&ship->GetSensors(), oldSensors);
    EXPECT_EQ(ship->GetNavLights().GetTime(), 0);
    EXPECT_TRUE(ship->GetNavLights().IsEnabled());
    // The new lights hang in the new model and blink on.
    Step(0.25f);
    EXPECT_EQ(ship->GetNavLights().GetTime(), 0.25f);
}

// Lights a type change makes, switched on, go off at the next step of a ship
// whose gear is up, as the first lights did.
TEST_F(ShipInSpace, NewLightsGoOffWithTheGearUp) {
    Ship* ship = Add("courier");
    Step(0.5f);
    ASSERT_FALSE(ship->GetNavLights().IsEnabled());
    ship->SetShipType("freighter");
    ASSERT_TRUE(ship->GetNavLights().IsEnabled());
    Step(0.25f);
    EXPECT_FALSE(ship->GetNavLights().IsEnabled());
    EXPECT_EQ(ship->GetNavLights().GetTime(), 0);
    EXPECT_TRUE(Shown(*ship).empty());
}

} // namespace
