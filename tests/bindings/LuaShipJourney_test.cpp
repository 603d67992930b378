// A script makes a ship of every type, equips ships through their
// properties and sends them out of the system while their events arrive.

#include "LuaShipTest.h"

namespace {

class LuaShipJourney : public LuaShipTest {
protected:
    void SetUp() override {
        LuaShipTest::SetUp();
        // Stands in for the Space module's spawning: a ship of the type in
        // the Space, owned by it, 0.7 AU out from the star at the origin.
        lua_pushlightuserdata(L, this);
        // The fixture travels as a bare pointer in the function's upvalue, because a C function
        // for Lua cannot capture anything. "spawn" is therefore valid only as long as this fixture
        // lives.
        lua_pushcclosure(
            L,
            [](lua_State* l) {
                auto* self = static_cast<LuaShipJourney*>(lua_touserdata(l, lua_upvalueindex(1)));
                const char* id = luaL_checkstring(l, 1);
                const double z = luaL_checknumber(l, 2);
                // The script raises z by 2000 for each ship, so the ships stand in a row 2 km
                // apart and not on top of each other.
                LuaObject<Ship>::PushToLua(l, self->Add(id, vector3d(0, 0, 1e11 + z)));
                return 1;
            },
            1);
        lua_setglobal(L, "spawn");
    }
};

// The first loop only creates a ship of each type and counts it. The second uses just the types
// tagged SHIP, puts them into the Space, fits them through properties and starts their jump.
// UpdateEquipStats must follow the property changes before the ranges are read, and a jump that is
// refused fails the script with its status as the message.
TEST_F(LuaShipJourney, EveryTypeIsMadeEquippedAndSentAway) {
    ASSERT_EQ(Run(R"(
        there = SystemPath.New(0, -1, 0, 0)
        for _, event in ipairs({'onShipTypeChanged', 'onShipAlertChanged', 'onShipLeaveSystem'}) do
            record(event)
        end
        made = 0
        for id, def in pairs(ShipDef) do
            local ship = Ship.Create(id)
            assert(ship:GetShipType() == def.name, id)
            assert(ship:GetFlightState() == 'FLYING')
            assert(ship.totalCargo == def.cargo, id)
            made = made + 1
        end
        local changing = Ship.Create('courier')
        changing:SetLabel('changing')
        changing:SetShipType('freighter')
        assert(changing.totalCargo == ShipDef.freighter.cargo)

        checks, travellers, z = 0, {}, 0
        for id, def in pairs(ShipDef) do
            if def.tag == 'SHIP' then
                local ship = spawn(id, z)
                z = z + 2000
                ship:SetLabel(id)
                assert(ship.totalCargo == def.cargo, id)
                ship:setprop('hyperclass_cap', def.hyperdriveClass)
                ship:setprop('radar_cap', 1)
                ship:setprop('shield_cap', 2)
                ship:UpdateEquipStats()
                assert(ship.hyperspaceRange > 0 and ship.maxHyperspaceRange > ship.hyperspaceRange, id)
                assert(ship:GetShieldsPercent() == 0, id)
                local status = ship:InitiateHyperjumpTo(there, 2, 5, {}, function()
                    checks = checks + 1
                    return true
                end)
                assert(status == 'OK', status)
                travellers[#travellers + 1] = ship
            end
        end
    )"),
              "");
    // The counts tie the script's table to the engine's lists: all definitions were created, and
    // the types tagged SHIP are as many as the playable ones.
    EXPECT_EQ(Eval("made"), std::to_string(ShipType::definitions.size()));
    const int travellers = std::stoi(Eval("#travellers"));
    ASSERT_EQ(travellers, int(ShipType::playableIds.size()));

    // The jump was ordered with a countdown of 2 seconds. After one step of a second 1 is left,
    // after the second step the ship is JUMPING, and after the third it is in HYPERSPACE.
    Step(1);
    EXPECT_EQ(Eval("travellers[1]:GetFlightState(), travellers[1]:GetHyperspaceCountdown()"), "FLYING 1");
    Step(1);
    EXPECT_EQ(Eval("travellers[1]:GetFlightState()"), "JUMPING");
    Step(1);
    // Ships in hyperspace can still be asked for their state, but calls that need a place in the
    // Space raise an error. The function passed with each jump must have been called exactly twice
    // per ship.
    ExpectAll({
        {"travellers[1]:GetFlightState(), travellers[#travellers]:GetFlightState()", "HYPERSPACE HYPERSPACE"},
        {"travellers[1]:Explode()", "error: Ship:Explode() cannot be called on a ship in hyperspace"},
        {"travellers[1]:DistanceTo(travellers[2])", "error: is not in space"},
        {"checks", std::to_string(2 * travellers)},
    });
    int clouds = 0;
    // IsType adds 1 for a match and 0 otherwise; each ship that left must have one cloud behind
    // it.
    for (Body* b : m_space->GetBodies())
        clouds += b->IsType(OBJECT_HYPERSPACECLOUD);
    EXPECT_EQ(clouds, travellers);

    // Each traveller saw the others nearby, then left; the type change came
    // first, queued when the script made it.
    const std::vector<std::string> seen = Seen();
    // Needed before front(), which must not be called on an empty list.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "onShipTypeChanged changing nil");
    // Events are searched for and not compared in order, because pairs() visits the ship types in
    // no fixed order. Each ship carries its type's id as label, which is how its events are
    // recognised.
    for (const std::string& id : ShipType::playableIds) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), "onShipAlertChanged " + id + " SHIP_NEARBY"),
                  seen.end())
            << id;
        EXPECT_NE(std::find(seen.begin(), seen.end(), "onShipLeaveSystem " + id + " nil"), seen.end()) << id;
    }
}

} // namespace
