// Stations with ships docked, docking and undocking saved, loaded and saved
// again; corrupt station saves.

#include "../support/SavedSpace.h"
#include "StationTest.h"

#include "ShipTestSupport.h"
#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"

#include <cmath>
#include <functional>

namespace {

class StationSave : public StationTest {
protected:
    // The orbital station with a ship docked in bay 1, one part-way into bay
    // 2, one part-way out of bay 3 and one docked in bay 4, its last; the
    // Space's save.
    nlohmann::json BusySave() {
        SpaceStation* station = StationOfType("orbital_hub");
        AddShip("courier", station, vector3d(0, 600, 0))->SetDockedWith(station, 0);
        AddShip("courier", station, vector3d(0, 600, 0))->SetDockedWith(station, 3);
        StationShip* leaving = AddShip("freighter", station, vector3d(0, 600, 0));
        leaving->SetDockedWith(station, 2);
        StationShip* arriving = AddShip("courier", station, vector3d(0, 275, 0));
        arriving->SetVelocity(station->GetOrient() * vector3d(0, -5, 0));
        EXPECT_TRUE(station->GetDockingClearance(arriving));
        for (int i = 0; i < 600 && arriving->GetFlightState() != ShipFlightState::DOCKING; i++)
            Step(1.0f / 60);
        EXPECT_TRUE(leaving->Undock());
        for (int i = 0; i < 60; i++)
            Step(1.0f / 60);
        const auto& bays = station->GetShipDocking();
        EXPECT_EQ(bays[0].stage, DockStage::DOCKED);
        EXPECT_EQ(bays[1].stage, DockStage::DOCK_ANIMATION_1);
        EXPECT_EQ(bays[2].stage, DockStage::UNDOCK_ANIMATION_1);
        EXPECT_EQ(bays[3].stage, DockStage::DOCKED);
        nlohmann::json doc = SavedSpace(*m_space);
        return doc;
    }
    void Reload(const nlohmann::json& doc) {
        m_space.reset();
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), doc, m_time);
    }
    static nlohmann::json& StationEntry(nlohmann::json& doc) {
        for (nlohmann::json& body : doc["space"]["bodies"])
            if (body.contains("space_station") && body["space_station"]["ship_docking"].size() == 4 &&
                !body["space_station"]["ship_docking"][0].empty())
                return body["space_station"];
        throw std::logic_error("no busy station in the save");
    }
    // The saved ship that the busy station's bay holds.
    static nlohmann::json& ShipInBay(nlohmann::json& doc, int bay) {
        const uint32_t index = StationEntry(doc)["ship_docking"][bay]["index_for_body"].get<uint32_t>();
        return doc["space"]["bodies"][index - 1]["ship"];
    }
};

TEST_F(StationSave, SaveLoadSaveGivesTheSameDocument) {
    const nlohmann::json first = BusySave();
    Reload(first);
    nlohmann::json second = SavedSpace(*m_space);
    EXPECT_EQ(first, second);
    // The loaded station runs on: the arriving ship docks, the leaving one
    // flies, with their ports and offsets as saved.
    SpaceStation* station = StationOfType("orbital_hub");
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->GetPorts()[1].inUse);
    // max(60 / 5, 30 - hypot(4, 8))^2, computed again after the load.
    EXPECT_NEAR(station->GetShipDocking()[1].maxOffset, std::pow(30 - std::hypot(4.0, 8.0), 2), 1e-3);
    for (int i = 0; i < 60 * 30; i++)
        Step(1.0f / 60);
    const auto& bays = station->GetShipDocking();
    EXPECT_EQ(bays[0].stage, DockStage::DOCKED);
    EXPECT_EQ(bays[1].stage, DockStage::DOCKED);
    EXPECT_EQ(bays[2].stage, DockStage::NONE);
    EXPECT_FALSE(station->GetPorts()[1].inUse);
    // The ship in the last bay leaves it.
    ASSERT_NE(bays[3].ship, nullptr);
    EXPECT_TRUE(bays[3].ship->Undock());
}

TEST_F(StationSave, ChangedBayCountsFitAndImpossibleStagesAreCorrupt) {
    nlohmann::json doc = BusySave();
    // One bay more than the model has: dropped, with a note.
    nlohmann::json longer = doc;
    StationEntry(longer)["ship_docking"].push_back(nlohmann::json::object());
    ShipLogCapture log;
    Reload(longer);
    EXPECT_EQ(StationOfType("orbital_hub")->GetShipDocking().size(), 4u);
    EXPECT_TRUE(log.Contains("was saved with 5 docking bays and has 4 now"));
    // Stages a bay never holds between steps, or one its path lacks.
    for (int stage : {9, 12, 23, 7, 30, -1}) {
        SCOPED_TRACE(stage);
        nlohmann::json bad = doc;
        StationEntry(bad)["ship_docking"][0]["stage"] = stage;
        m_space.reset();
        EXPECT_THROW(Space(nullptr, TestGalaxy(), bad, m_time), SavedGameCorruptException);
    }
    nlohmann::json wrongType = doc;
    StationEntry(wrongType)["ship_docking"][0]["stage_pos"] = "half";
    EXPECT_THROW(Space(nullptr, TestGalaxy(), wrongType, m_time), SavedGameCorruptException);
}

// A docked or undocking ship and the bay that holds it name each other: a
// bay past the station's, another ship's bay, a docked ship without its
// station and a flying one with a station are refused, as are a stage or a
// pose that play never makes. Each ship is in a bay of a station of four.
TEST_F(StationSave, ShipsAndTheirBaysMustAgree) {
    const nlohmann::json doc = BusySave();
    const uint64_t wide = uint64_t(1) << 40;
    const double nan = std::nan("");
    using Edit = std::function<void(nlohmann::json&)>;
    const std::pair<std::string, Edit> corrupt[] = {
        {"docked in a bay past four", [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = 4; }},
        {"docked in bay 8 of four", [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = 7; }},
        {"docked in bay 2^40", [&](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = wide; }},
        {"docked in bay -1", [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = -1; }},
        {"docked in bay 1.5", [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = 1.5; }},
        {"docked in the arriving ship's bay",
         [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = 1; }},
        {"docked in the leaving ship's bay",
         [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = 2; }},
        {"docked in the last ship's bay", [](nlohmann::json& d) { ShipInBay(d, 0)["docked_with_port"] = 3; }},
        {"leaving from the first ship's bay",
         [](nlohmann::json& d) { ShipInBay(d, 2)["docked_with_port"] = 0; }},
        {"docked with no station",
         [](nlohmann::json& d) { ShipInBay(d, 0)["index_for_body_docked_with"] = 0; }},
        {"flying with a station",
         [](nlohmann::json& d) { ShipInBay(d, 0)["flight_state"] = int(ShipFlightState::FLYING); }},
        {"arriving with a station",
         [](nlohmann::json& d) {
             ShipInBay(d, 1)["index_for_body_docked_with"] = ShipInBay(d, 0)["index_for_body_docked_with"];
         }},
        // Would be taken as DOCKED if cut to 32 bits.
        {"stage 2^32 + 14",
         [](nlohmann::json& d) { StationEntry(d)["ship_docking"][0]["stage"] = (uint64_t(1) << 32) + 14; }},
        {"pose not finite",
         [&](nlohmann::json& d) {
             VectorToJson(StationEntry(d)["ship_docking"][2]["from_pos"], vector3d(0, nan, 0));
         }},
        {"turn not finite",
         [&](nlohmann::json& d) {
             StationEntry(d)["ship_docking"][2]["from_rot"] = {nan, 0, 0, 1};
         }},
    };
    for (const auto& [what, edit] : corrupt) {
        SCOPED_TRACE(what);
        nlohmann::json bad = doc;
        edit(bad);
        m_space.reset();
        EXPECT_THROW(Space(nullptr, TestGalaxy(), bad, m_time), SavedGameCorruptException);
    }
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
}

} // namespace
