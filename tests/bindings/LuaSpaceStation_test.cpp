// The script class "SpaceStation" over the shipped stations in the home
// system's Space.

#include "LuaStationTest.h"

#include "world/HyperspaceCloud.h"

namespace {

// Exercises stations, docking clearance and hyperspace clouds through their script classes in the
// home system's Space. The helper picks a shipped station by its type id, and the tests publish it
// as a Lua global beside ships placed near it. Calls are checked for their results first; the
// docking events they raise are queued and checked after being emitted. Type checks are covered by
// passing one kind of body where another is needed.
class LuaSpaceStationTest : public LuaStationTest {
protected:
    // Returns the first match, or null if there is none, so a test that dereferences the result
    // asserts it first. The type test stands before the cast because other bodies have no station
    // type.
    SpaceStation* StationOfType(const std::string& type) {
        for (Body* body : m_space->GetBodies())
            if (body->IsType(OBJECT_SPACESTATION) &&
                static_cast<SpaceStation*>(body)->GetStationType()->id == type)
                return static_cast<SpaceStation*>(body);
        return nullptr;
    }
};

TEST_F(LuaSpaceStationTest, BaysClearanceAndTraffic) {
    SpaceStation* hub = StationOfType("orbital_hub");
    SpaceStation* port = StationOfType("surface_port");
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(port, nullptr);
    // With x = 3, y = 4 and z = 0 the two ground angles are easy to check: atan(4/3) = 0.9273 and
    // a quarter turn, 1.5708.
    port->SetPosition(vector3d(3, 4, 0));
    Global("hub", hub);
    Global("port", port);
    Ship* docked = AddNear("courier", hub, vector3d(0, 600, 0));
    docked->SetDockedWith(hub, 3);
    Global("docked", docked);
    Global("ship", AddNear("courier", hub, vector3d(0, 2000, 0)));
    Step(1.0f / 60); // the near-body list is made at the end of a step
    // The handlers compare both arguments with the globals, so "granted true" proves that the
    // event carried this very station and ship.
    ASSERT_EQ(Run("Event.Register('onDockingClearanceGranted', function(st, sh) "
                  "seen[#seen + 1] = 'granted ' .. tostring(st == hub and sh == ship) end) "
                  "Event.Register('onDockingClearanceDenied', function(st, sh, why) "
                  "seen[#seen + 1] = 'denied ' .. why end)"),
              "");
    // The second request also answers true, though it raises a denied event. Clearance gives the
    // ship bay 0 and counts it in numShipsDocked, hence 2. Calling with a dot passes a ship as
    // self, which tests the type check on the station.
    ExpectAll({
        {"hub.numDocks, hub.isGroundStation, hub.numShipsDocked", "4 false 1"},
        {"port.numDocks, port.isGroundStation, port.numShipsDocked", "4 true 0"},
        {"hub:isa('ModelBody'), hub:isa('Body'), hub:IsStation()", "true true true"},
        {"select('#', hub:GetGroundPosition())", "0"},
        {"port:GetGroundPosition()", "0.92729521800161 1.5707963267949"},
        {"hub:GetAssignedBayNumber(docked), hub:GetAssignedBayNumber(ship)", "3 -1"},
        {"hub:RequestDockingClearance(ship), hub:RequestDockingClearance(ship)", "true true"},
        {"hub:GetAssignedBayNumber(ship), hub.numShipsDocked", "0 2"},
        // Two ships in bays, one flying with clearance 1.4 km away.
        {"hub:GetNearbyTraffic(1000), hub:GetNearbyTraffic(3000)", "0 1"},
        {"hub:RequestDockingClearance(hub)", "error: can not be used as type Ship"},
        {"hub:GetNearbyTraffic('far')", "error: number expected"},
        {"hub.GetAssignedBayNumber(ship, ship)", "error: can not be used as type SpaceStation"},
    });
    // Delivers the queued events to the handlers; Seen() then has them in the order of the two
    // requests.
    LuaEvent::Emit();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"granted true", "denied ClearanceAlreadyGranted"}));
}

TEST_F(LuaSpaceStationTest, AShipIsOrderedToDock) {
    SpaceStation* hub = StationOfType("orbital_hub");
    ASSERT_NE(hub, nullptr);
    Global("hub", hub);
    Global("ship", AddNear("courier", hub, vector3d(0, 20000, 0)));
    // The refused order in the second row must leave the first one in force.
    ExpectAll({
        {"ship:AIDockWith(hub), ship:GetCurrentAICommand()", "nil CMD_DOCK"},
        {"ship:AIDockWith(ship)", "error: can not be used as type SpaceStation"},
        {"ship:GetCurrentAICommand()", "CMD_DOCK"},
    });
}

TEST_F(LuaSpaceStationTest, ModelBodiesAndHyperspaceClouds) {
    Global("hub", StationOfType("orbital_hub"));
    // This ship is held by the cloud and is not added to the Space itself.
    auto* cloud = new HyperspaceCloud(new Ship("courier"), 0.0, 1234.5, true);
    cloud->SetFrame(m_space->GetRootFrame());
    m_space->AddBody(cloud);
    Global("cloud", cloud);
    // A cloud may hold no ship; GetShip then answers nil.
    auto* empty = new HyperspaceCloud(nullptr, 0.0, 99.0, false);
    empty->SetFrame(m_space->GetRootFrame());
    m_space->AddBody(empty);
    Global("empty", empty);
    ExpectAll({
        {"hub.model:isa('SceneGraph.Model'), hub.model == hub.model", "true true"},
        {"cloud:isa('HyperspaceCloud'), cloud:IsArrival(), cloud:GetDueDate()", "true true 1234.5"},
        {"cloud:GetShip():isa('Ship'), cloud:GetShip():isa('HyperspaceCloud')", "true false"},
        {"empty:IsArrival(), empty:GetShip(), empty:GetDueDate()", "false nil 99"},
        {"cloud.IsArrival(hub)", "error: can not be used as type HyperspaceCloud"},
    });
}

} // namespace
