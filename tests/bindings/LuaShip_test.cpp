// The script class "Ship" over ships of the shipped data in a real Space:
// tables of good and bad calls.

#include "LuaShipTest.h"

#include <chrono>
#include <memory>

#include "lua/LuaScriptWatch.h"

namespace {

// Runs Lua snippets against ships in a live Space and compares the printed results and error texts
// with exact expectations, reading the C++ ship beside them where a script cannot see the effect.
// A test adds its ships, publishes them as Lua globals and then works through a table of calls.
// The rows of a table run in order on the same objects, so a row sees what earlier rows changed,
// and moving one can change the results below it. The tests cover motion and condition,
// hyperspace, cargo and scooping, AI orders and the ShipDef table.
TEST_F(LuaShipTest, FlightStateMotionAndCondition) {
    Ship* ship = Add("courier", vector3d(100, 200, 300));
    Global("ship", ship);
    ship->SetVelocity(vector3d(1, 2, 3));
    // Velocity and thruster state are set from C++, so the getters in the table are checked
    // against values that no script wrote. In the rows, a setter without a result shows as nil,
    // because Lua adjusts a call that is not last in a list to exactly one value. A select('#')
    // answer of 0 means the method returned nothing at all, not even nil.
    ship->GetPropulsion()->SetLinThrusterState(vector3d(0.5, 0, -1));
    // Courier: 20 t hull and 10 t of fuel; forward 1e6 N (cap 60 m/s^2 x
    // 30 t is more), reverse 4e5 N.
    ExpectAll({
        {"ship:IsPlayer()", "false"},
        {"ship:GetFlightState()", "FLYING"},
        {"ship:IsDocked(), ship:IsLanded()", "false false"},
        {"select('#', ship:GetDockedWith())", "0"},
        {"ship:BlastOff()", "error: Can't blast off if not already landed"},
        {"ship:GetPosition().x, ship:GetPosition().z, getmetatable(ship:GetPosition())", "100 300 nil"},
        {"ship:GetVelocity().y", "2"},
        {"ship:GetThrusterState().x, ship:GetThrusterState().z", "0.5 -1"},
        {"ship:GetThrusterAcceleration(1) == 1e6 / 30000", "true"},
        {"ship:GetThrusterAcceleration(0) == 4e5 / 30000", "true"},
        {"ship:GetThrusterAcceleration(6)", "error: thruster direction 0 to 5 expected"},
        {"ship:GetThrusterAcceleration(-1)", "error: thruster direction 0 to 5 expected"},
        {"ship:GetHullPercent(), ship:GetHullTemperature()", "100 0"},
        {"ship:GetShieldsPercent()", "nil"},
        {"ship:GetInvulnerable()", "false"},
        {"ship:SetInvulnerable(1), ship:GetInvulnerable()", "nil true"},
        {"ship:SetInvulnerable(nil), ship:GetInvulnerable()", "nil false"},
        {"ship:SetInvulnerable()", "error: bad argument"},
        {"ship:GetWheelState()", "0"},
        {"Ship.GetFlightState(CargoValue.New('ore'))", "error: "},
    });
    // The same getter answered nil in the table above. With the capability set and the equipment
    // stats updated it answers a number, and that number starts at 0 because the new shield holds
    // no charge yet.
    ASSERT_EQ(Run("ship:setprop('shield_cap', 1) ship:UpdateEquipStats()"), "");
    EXPECT_EQ(Eval("ship:GetShieldsPercent()"), "0");

    // The gear goes down from fully up; while it moves, a toggle raises it.
    ASSERT_EQ(Run("ship:ToggleWheelState()"), "");
    // The transition is the direction of travel: 1 while the gear goes down, -1 while it comes up.
    EXPECT_EQ(ship->GetWheelTransition(), 1);
    Step(1);
    // The one-second step must leave the gear strictly between its end positions. Otherwise the
    // next toggle would start from a finished move and would not show that a moving gear turns
    // round.
    EXPECT_EQ(Eval("ship:GetWheelState() > 0 and ship:GetWheelState() < 1"), "true");
    ASSERT_EQ(Run("ship:ToggleWheelState()"), "");
    EXPECT_EQ(ship->GetWheelTransition(), -1);
}

TEST_F(LuaShipTest, HyperspaceRefusalsAndDeadShips) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    // The state is set directly, so the ship stays in the Space and the refusals below come from
    // its flight state alone. The refused Explode must also leave the ship alive, as the test goes
    // on using it.
    ship->SetFlightState(ShipFlightState::HYPERSPACE);
    ExpectAll({
        {"ship:Explode()", "error: Ship:Explode() cannot be called on a ship in hyperspace"},
        {"ship:UseECM()", "error: Ship:UseECM() cannot be called on a ship in hyperspace"},
        {"ship:GetFlightState()", "HYPERSPACE"},
    });
    // Explode is refused in hyperspace, so the ship has to be flying again before the call that is
    // meant to succeed.
    ship->SetFlightState(ShipFlightState::FLYING);
    ASSERT_EQ(Run("ship:Explode()"), "");
    // Explode marks the ship dead at once, but the object is still there to be asked until the
    // next step.
    EXPECT_TRUE(ship->IsDead());
    // From here on the C++ pointer must not be used. The Lua global outlives the ship: exists()
    // answers false on it, while other methods such as GetHullPercent raise an error.
    Step(1.0f / 60); // the Space deletes it
    ExpectAll({
        {"ship:exists()", "false"},
        {"ship:GetHullPercent()", "error: Object is no longer valid"},
    });
}

TEST_F(LuaShipTest, TypeHullFuelCargoAndEcm) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    // Percentages are checked through the masses they leave: 40 % of the 20 t hull is 8 t, and 50
    // % of the 10 t tank is 5 t. Values out of range are clamped, so 150 gives 100 % and -5 gives
    // 0; NaN ends as an empty tank, and a missing argument means full. The order of the rows
    // matters, since the label set here appears in the log lines checked below and the last fuel
    // row fills the tank again.
    ExpectAll({
        {"ship:GetShipType(), ship:GetShipClass()", "Courier light_courier"},
        {"ship:SetShipType('nothing')", "error: Unknown ship type 'nothing'"},
        {"Ship.Create('nothing')", "error: Unknown ship type 'nothing'"},
        {"Ship.Create('freighter'):GetShipType()", "Freighter"},
        {"ship:SetLabel('AB-123'), ship:GetLabel()", "nil AB-123"},
        {"ship:SetShipName('Wanderer'), ship.shipName", "nil Wanderer"},
        {"ship:SetHullPercent(40), ship:GetHullPercent(), ship.hullMassLeft", "nil 40 8"},
        {"ship:SetHullPercent(), ship:GetHullPercent()", "nil 100"},
        {"ship:SetHullPercent(150), ship:GetHullPercent()", "nil 100"},
        {"ship:SetFuelPercent(-5), ship.fuelMassLeft", "nil 0"},
        {"ship:SetFuelPercent(150), ship.fuelMassLeft", "nil 10"},
        {"ship:SetFuelPercent(50), ship.fuelMassLeft", "nil 5"},
        {"ship:SetFuelPercent(0/0), ship.fuelMassLeft", "nil 0"},
        {"ship:SetFuelPercent(), ship.fuelMassLeft", "nil 10"},
        {"ship:GetGunTemperature(0), ship:GetGunTemperature(7)", "0 0"},
        {"ship:UseECM()", "false nil"},
        {"ship:IsECMReady()", "true"},
        {"ship:SpawnCargo('ore')", "false"},
        {"ship:SpawnCargo({})", "error: cargo without a working GetName"},
        {"ship:SpawnCargo(CargoValue.New('ore'), nil, 300)", "error: quantity 1 to 255 expected"},
        {"ship:SpawnCargo(CargoValue.New('ore'), nil, 0)", "error: quantity 1 to 255 expected"},
    });
    // The warning names the ship by its label, so this text matches because a row above set the
    // label to AB-123.
    EXPECT_TRUE(m_log.Contains("argument out of range: Ship{AB-123}:SetHullPercent(150)"));
    EXPECT_TRUE(m_log.Contains("argument out of range: Ship{AB-123}:SetFuelPercent(-5)"));
    // The last fuel row left the tank full, so the mass is the 20 t hull plus 10 t of fuel, in
    // kilograms.
    EXPECT_DOUBLE_EQ(ship->GetMass(), 30000);

    // Before these properties were set, UseECM answered false and nil. With them the first use
    // succeeds and reports the 30 s recharge; the second follows with no step between, so it is
    // refused with the whole 30 s still to run.
    ASSERT_EQ(Run("ship:setprop('ecm_power_cap', 2) ship:setprop('ecm_recharge_cap', 30)"), "");
    ExpectAll({
        {"ship:UseECM()", "true 30"},
        {"ship:UseECM()", "false 30"},
        {"ship:IsECMReady()", "false"},
    });

    // Containers leave a flying ship one by one, with their quantity.
    EXPECT_EQ(Eval("ship:SpawnCargo(CargoValue.New('ore'), 60, 44)"), "true");
    // Fifteen steps of 1/60 s make 0.25 s, just past the moment the first container leaves.
    for (int i = 0; i < 15; ++i) // the first leaves 0.2 s into the game
        Step(1.0f / 60);
    CargoBody* cargo = nullptr;
    // SpawnCargo answers a boolean and not the container, so the container has to be looked up
    // among the bodies of the Space.
    for (Body* b : m_space->GetBodies())
        if (b->IsType(OBJECT_CARGOBODY))
            cargo = static_cast<CargoBody*>(b);
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->GetQuantity(), 44);
    // At most about 0.05 s of the 60 have run since the container left, well inside the tolerance
    // of 0.1.
    EXPECT_NEAR(cargo->GetSelfDestructTimer(), 60, 0.1); // counting down since it left
    // In the docked state the same kind of call answers false without raising an error.
    ship->SetFlightState(ShipFlightState::DOCKED);
    EXPECT_EQ(Eval("ship:SpawnCargo(CargoValue.New('ore'))"), "false");
}

TEST_F(LuaShipTest, HyperjumpCountdownFromScripts) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    // A system of a neighbouring sector as the destination.
    std::string name;
    // Looks through sectors 1 to 7 along x for the first that has a system. The increment still
    // runs after the pass that finds a name, so x ends one past the sector: a find at x = 1 leaves
    // x = 2, which is why the path below uses x - 1.
    int x = 1;
    for (; x < 8 && name.empty(); ++x)
        if (const auto sector = TestGalaxy()->GetSectorCache().GetOrGenerate(SystemPath(x, 0, 0));
            !sector->systems.empty())
            name = sector->systems[0].name;
    ASSERT_FALSE(name.empty());
    // The last 0 is the index of the system in its sector, matching systems[0], whose name was
    // kept for the comparison further down.
    ASSERT_EQ(Run("there = SystemPath.New(" + std::to_string(x - 1) + ", 0, 0, 0)"), "");
    // The refused calls come first, and the row answering "false 0" proves that none of them
    // started a countdown. A path without a system and a warm-up of 0 both give SAFETY_LOCKOUT. In
    // the accepted call 3 is the countdown and 2.5 the duration of the jump; no time passes
    // between the rows, so the countdown still reads 3.
    ExpectAll({
        {"ship:GetHyperspaceDestination()", "nil"},
        {"ship:InitiateHyperjumpTo(SystemPath.New(1, 0, 0), 3, 10, {})", "SAFETY_LOCKOUT"},
        {"ship:InitiateHyperjumpTo(SystemPath.New(1, 0, 0, 0), 0, 10, {})", "SAFETY_LOCKOUT"},
        {"ship:InitiateHyperjumpTo(SystemPath.New(0, 0, 0, 0), 3, 10, {})", "CURRENT_SYSTEM"},
        {"ship:InitiateHyperjumpTo(SystemPath.New(1, 0, 0, 0), 3, 10)",
         "error: Ship:InitiateHyperjumpTo() requires a sound table in argument 5."},
        {"ship:InitiateHyperjumpTo(SystemPath.New(1, 0, 0, 0), 3, 10, {jump = 5})",
         "error: string expected for 'jump', got number"},
        {"ship:InitiateHyperjumpTo('Sol', 3, 10, {})", "error: "},
        {"ship:IsHyperspaceActive(), ship:GetHyperspaceCountdown()", "false 0"},
        {"ship:InitiateHyperjumpTo(there, 3, 2.5, {abort = 'Stop'})", "OK"},
        {"ship:IsHyperspaceActive(), ship:GetHyperspaceCountdown()", "true 3"},
        {"ship:GetHyperspaceDestination() == there", "true"},
    });
    // The destination comes back as two values, the path and the system's name; select(2, ...)
    // drops the path.
    EXPECT_EQ(Eval("select(2, ship:GetHyperspaceDestination())"), name);
    // This is a reference into the ship, so the checks on it stand before the abort below changes
    // the jump's state.
    const Ship::HyperspaceData& h = ship->GetHyperspaceData();
    EXPECT_EQ(h.duration, 2.5);
    // The script gave a sound for 'abort' alone. The first two entries therefore hold the
    // defaults, and the third holds the script's own name.
    EXPECT_EQ(h.sounds[0], "Hyperdrive_Jump");
    EXPECT_EQ(h.sounds[1], "Hyperdrive_Charge");
    EXPECT_EQ(h.sounds[2], "Stop");
    ASSERT_EQ(Run("ship:AbortHyperjump()"), "");
    EXPECT_EQ(Eval("ship:IsHyperspaceActive(), ship:GetHyperspaceCountdown()"), "false 0");
}

TEST_F(LuaShipTest, ScriptMethodsTheEngineCalls) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    // Range 400 ly t per class squared over the mass: 400 / 30 t with the
    // tank full, 400 / 20 t empty.
    ASSERT_EQ(Run("ship:setprop('hyperclass_cap', 1) ship:UpdateEquipStats()"), "");
    EXPECT_FLOAT_EQ(ship->GetHyperspaceRange(), 400.0f / 30);
    EXPECT_FLOAT_EQ(ship->GetMaxHyperspaceRange(), 20.0f);
    // Class 0 makes the range exactly 0, so the loss of a drive is seen after the next update of
    // the stats.
    ASSERT_EQ(Run("ship:setprop('hyperclass_cap', 0) ship:UpdateEquipStats()"), "");
    EXPECT_EQ(ship->GetHyperspaceRange(), 0.0f);

    // A scooped container goes into the hold, the courier's 16 units from
    // the start, while it fits.
    ASSERT_EQ(Run("ship:setprop('cargo_scoop_cap', 1)"), "");
    // The first call fills 10 of the 16 units. The second would need 17, so it is refused whole:
    // nothing is taken in part and usedCargo stays at 10.
    EXPECT_EQ(Eval("ship:OnScoopCargo(CargoValue.New('ore'), 10), ship.usedCargo"), "true 10");
    EXPECT_EQ(Eval("ship:OnScoopCargo(CargoValue.New('ore'), 7), ship.usedCargo"), "false 10");
    // AddContainer builds its container around the Lua global 'value', so the global has to be set
    // first.
    ASSERT_EQ(Run("value = CargoValue.New('ice')"), "");
    CargoBody* cargo = AddContainer(6);
    // Here the engine starts the scoop from a collision and reaches the same hold as the script
    // calls above. Six units on top of 10 fill the 16 exactly, which still counts as fitting.
    EXPECT_TRUE(ship->OnCollision(cargo, 0, 1));
    // The container is marked dead but may still be read, as no step has run since the collision.
    EXPECT_TRUE(cargo->IsDead());
    EXPECT_EQ(Eval("ship.usedCargo, ship:GetComponent('cargo').ore, ship:GetComponent('cargo').ice"),
              "16 10 6");
    // A unit weighs a tonne: the 20 t hull carries 16 t of cargo.
    EXPECT_EQ(ship->GetStaticMass(), 36);

    // A new type brings its own hold.
    ASSERT_EQ(Run("ship:SetShipType('freighter')"), "");
    EXPECT_EQ(Eval("ship.totalCargo, ship:GetShipType()"), "500 Freighter");
}

// A script's scoop of values of the wrong kind is refused at its call, and
// a hold a script set with what is no count takes the engine's scoop all the
// same (the fixture's end finds no fatal error).
TEST_F(LuaShipTest, ScoopingTakesNoModsBadValue) {
    Ship* ship = Add("courier");
    Global("ship", ship);
    ASSERT_EQ(Run("ship:setprop('cargo_scoop_cap', 1)"), "");
    // Pairs of a call and its error text. The quantity is checked in two stages: 0/0 is a number
    // but no integer, while -3 is an integer and fails the range check.
    const std::pair<const char*, const char*> refused[] = {
        {"ship:OnScoopCargo({}, 1)",
         "bad argument #1 to 'OnScoopCargo' (a cargo value whose GetName answers a string expected)"},
        {"ship:OnScoopCargo(CargoValue.New('ore'), 0/0)",
         "bad argument #2 to 'OnScoopCargo' (integer expected, got number)"},
        {"ship:OnScoopCargo(CargoValue.New('ore'), -3)",
         "bad argument #2 to 'OnScoopCargo' (a quantity of at least 0 expected)"},
    };
    // Run hands back the raw Lua message with its chunk position in front, unlike the "error: "
    // form that the tables compare with.
    for (const auto& [code, error] : refused)
        EXPECT_EQ(Run(code), std::string("test:1: ") + error);
    // The hold may have no usedCargo value yet, so nil is read as 0.
    EXPECT_EQ(Eval("ship.usedCargo or 0"), "0");

    // The text 'lots' counts as nothing held, so the six units scooped below give a count of 6 and
    // a used total of 6.
    ASSERT_EQ(Run("ship:SetComponent('cargo', {ice = 'lots'})"), "");
    ASSERT_EQ(Run("value = CargoValue.New('ice')"), "");
    CargoBody* cargo = AddContainer(6);
    EXPECT_TRUE(ship->OnCollision(cargo, 0, 1));
    EXPECT_EQ(Eval("ship.usedCargo, ship:GetComponent('cargo').ice"), "6 6");
}

// A mod's cargo value whose GetName raises, runs away or answers no text is
// refused where a script makes a container of it. A container whose value
// names itself no text (changed since, or so in a save) is labelled "Cargo"
// with an error in the log, and no ship takes it aboard: nothing ends the
// game (the fixture's end finds no fatal error).
TEST_F(LuaShipTest, CargoThatNamesItselfNoTextCostsItsNameNotTheGame) {
    // The short limit lets the runaway case end quickly and fixes the "200 ms" in its expected
    // message. The former limit is kept to be put back at the end.
    const auto limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(200));
    Ship* ship = Add("courier");
    Global("ship", ship);
    ASSERT_EQ(Run("ship:setprop('cargo_scoop_cap', 1)"), "");
    // Each pair holds Lua source for a GetName and the reason expected for it. The same reason is
    // looked for in three messages: the refused SpawnCargo, the container left unscooped and the
    // fallback label. Level 0 in error('no name', 0) keeps Lua from adding a position to the text;
    // an error value that is a table is reported by its type.
    const std::pair<const char*, const char*> cases[] = {
        {"function() error('no name', 0) end", "GetName failed: no name"},
        {"function() error({}) end", "GetName failed: table"},
        // Runs far past the watch's limit, yet ends: a call the watch no
        // longer bounds fails the test within seconds instead of hanging it.
        {"function() for _ = 1, 1e9 do end return 'ice' end",
         "GetName failed: test:1: script stopped: one call ran longer than 200 ms"},
        {"function() return 42 end", "GetName answered a number"},
        {"'ice'", "has no GetName method"},
        {"nil", "has no GetName method"},
    };
    for (const auto& [getName, reason] : cases) {
        ASSERT_EQ(Run(std::string("bad = ") + getName), "") << getName;
        // The container is made while its value still names itself, because a bad value would be
        // refused at the script's call. GetName is swapped afterwards in the same table, and so
        // the container already made sees the change.
        ASSERT_EQ(Run("value = {GetName = function() return 'ice' end}"), "");
        ASSERT_EQ(Run("ship:SpawnCargo({GetName = bad})"),
                  std::string("test:1: bad argument #1 to 'SpawnCargo' (cargo without a working GetName: the "
                              "value ") +
                      reason + ")");
        CargoBody* cargo = AddContainer();
        EXPECT_EQ(cargo->GetLabel(), "ice");
        ASSERT_EQ(Run("value.GetName = bad"), "");
        // What counts is that the container survives the collision and that the reason is logged,
        // so the return value is not checked.
        ship->OnCollision(cargo, 0, 1);
        EXPECT_FALSE(cargo->IsDead()) << getName;
        EXPECT_TRUE(
            m_log.Contains(std::string("A ship left a container unscooped, as its cargo value ") + reason,
                           Log::Severity::Error))
            << getName;
        // The first container took its label "ice" while the value was good. A second one built
        // from the same cargo has to ask for the name again and meets the bad GetName. It never
        // enters the Space, so the unique_ptr owns and deletes it.
        const std::unique_ptr<CargoBody> unnamed(new CargoBody(cargo->GetCargo()));
        EXPECT_EQ(unnamed->GetLabel(), "Cargo") << getName;
        EXPECT_TRUE(
            m_log.Contains(std::string("A cargo container's value ") + reason + ": it is labelled \"Cargo\"",
                           Log::Severity::Error))
            << getName;
    }
    // Six collisions were refused in the loop, and none of them may have added to the hold.
    EXPECT_EQ(Eval("ship.usedCargo or 0"), "0");
    // Restores the watch for whatever runs after this test.
    LuaScriptWatch::SetLimit(limit);
}

TEST_F(LuaShipTest, AutopilotFlightControlsAndTripTimes) {
    Ship* ship = Add("courier");
    Ship* other = Add("freighter", vector3d(0, 0, 5000));
    Global("ship", ship);
    Global("other", other);
    // A target that is nil or no ship makes AIKamikaze answer false and sets no command, which the
    // next GetCurrentAICommand row confirms. An unknown control state raises an error, whereas a
    // known one is accepted here without effect.
    ExpectAll({
        {"ship:GetCurrentAICommand()", "nil"},
        {"ship:AIKamikaze(nil)", "false"},
        {"ship:AIKamikaze(CargoValue.New('ore'))", "false"},
        {"ship:GetCurrentAICommand()", "nil"},
        {"ship:AIKamikaze(other), ship:GetCurrentAICommand()", "true CMD_KAMIKAZE"},
        {"ship:CancelAI(), ship:GetCurrentAICommand()", "nil nil"},
        // An AI ship's controller keeps no flight controls.
        {"ship:GetFlightControlState()", "CONTROL_MANUAL"},
        {"ship:SetFlightControlState('CONTROL_FIXSPEED'), ship:GetFlightControlState()",
         "nil CONTROL_MANUAL"},
        {"ship:SetFlightControlState('CONTROL_NOWHERE')",
         "error: unknown flight control state 'CONTROL_NOWHERE'"},
        {"ship:GetCruiseSpeed(), ship:GetFollowTarget()", "nil nil"},
        // From trip_duration.py, the rocket equation integrated apart; the
        // profile's peak-speed search stops within a part in 1e4.
        {"math.abs(ship:GetDurationForDistance(1000) / 11.4274507 - 1) < 1e-4", "true"},
        {"math.abs(ship:GetDurationForDistance(50000) / 80.8012621 - 1) < 1e-4", "true"},
    });
    ship->SetFlightState(ShipFlightState::HYPERSPACE);
    EXPECT_NE(
        Eval("ship:AIKamikaze(other)").find("Ship:AIKamikaze() cannot be called on a ship in hyperspace"),
        std::string::npos);
    // Leaves hyperspace again, so that the remaining calls run on a flying ship.
    ship->SetFlightState(ShipFlightState::FLYING);
    // No fuel, no way across.
    ASSERT_EQ(Run("ship:SetFuelPercent(0)"), "");
    EXPECT_EQ(Eval("ship:GetDurationForDistance(1000)"), "inf");

    // The skin goes out as a copy and comes back in whole.
    ASSERT_EQ(Run("skin = ship:GetSkin() skin:SetDecal('kessler', 1) other:SetSkin(skin)"), "");
    // The decal was set on the script's copy and does not reach the ship the skin was read from.
    EXPECT_EQ(ship->GetSkin().GetDecal(1), "");
    EXPECT_EQ(other->GetSkin().GetDecal(1), "kessler");
    EXPECT_EQ(other->GetSkin().GetDecal(0), "kessler"); // the courier's maker, copied too
    EXPECT_NE(Eval("other:SetSkin(ship)").find("error"), std::string::npos);
}

TEST_F(LuaShipTest, OrdersAndTheReserveFuelTheySet) {
    // The ship starts 1e11 m out along z with the freighter 5 km beyond it, so one table can give
    // orders against both a ship and a star.
    Ship* ship = Add("courier", vector3d(0, 0, 1e11));
    Ship* other = Add("freighter", vector3d(0, 0, 1e11 + 5000));
    Global("ship", ship);
    Global("other", other);
    Body* star = nullptr;
    for (Body* b : m_space->GetBodies())
        if (b->IsType(OBJECT_STAR))
            star = b;
    ASSERT_NE(star, nullptr);
    Global("star", star);
    // AIFlyTo picks its command by the target: formation with a ship, a plain flight to a star. A
    // refused AIKill answers false and leaves the earlier order standing, so CMD_FLYTO is still
    // there after two refusals.
    ExpectAll({
        {"ship:AIFlyTo(other), ship:GetCurrentAICommand()", "nil CMD_FORMATION"},
        {"ship:AIFlyTo(star), ship:GetCurrentAICommand()", "nil CMD_FLYTO"},
        {"ship:AIKill(nil), ship:GetCurrentAICommand()", "false CMD_FLYTO"},
        {"ship:AIKill(star), ship:GetCurrentAICommand()", "false CMD_FLYTO"},
        {"ship:AIKill(other), ship:GetCurrentAICommand()", "true CMD_KILL"},
        {"ship:AIEnterLowOrbit(other)", "error: expected a Planet or a Star"},
        {"ship:AIEnterHighOrbit(star), ship:GetCurrentAICommand()", "nil CMD_FLYAROUND"},
        {"ship:Undock()", "error: Can't undock if not already docked"},
        {"ship:SetDockedWith(other)", "error: "},
    });
    // Half the fuel left below a half-full tank, else a quarter.
    for (const auto& [percent, reserve] : {std::pair{80, 0.25}, {20, 0.1}, {50, 0.25}}) {
        // The fuel is set before the order, because the reserve follows the fuel on board when the
        // order is given.
        ASSERT_EQ(Run("ship:SetFuelPercent(" + std::to_string(percent) + ") ship:AIEnterMediumOrbit(star)"),
                  "");
        EXPECT_DOUBLE_EQ(ship->GetPropulsion()->reserveFuel, reserve) << percent;
    }
    // Checks that the refusal in hyperspace names the method called, for five orders that share
    // the rule.
    ship->SetFlightState(ShipFlightState::HYPERSPACE);
    for (const char* method :
         {"AIFlyTo", "AIKill", "AIEnterLowOrbit", "AIEnterMediumOrbit", "AIEnterHighOrbit"})
        EXPECT_NE(Eval(std::string("ship:") + method + "(star)")
                      .find(std::string("Ship:") + method + "() cannot be called on a ship in hyperspace"),
                  std::string::npos)
            << method;
}

TEST_F(LuaShipTest, ShipDefIsAReadOnlySnapshotOfTheTypes) {
    // Assignments are statements in Lua, so the rows that write wrap them in a function called on
    // the spot. Writes to ShipDef, to a definition and to its nested tables are refused, but 'raw'
    // is an ordinary table that takes them. The row reading the price of 42000 must therefore come
    // before the one that sets it to 1.
    ExpectAll({
        {"getmetatable(ShipDef)", "false"},
        {"(function() for id, def in pairs(ShipDef) do if def.id ~= id then return id end end "
         "return 'all' end)()",
         "all"},
        {"ShipDef.courier.name, ShipDef.courier.shipClass, ShipDef.courier.modelName",
         "Courier light_courier courier"},
        {"ShipDef.courier.angularThrust, ShipDef.courier.hullMass, ShipDef.courier.cargo", "1000000 20 16"},
        {"ShipDef.courier.linearThrust.FORWARD, ShipDef.courier.linearThrust.REVERSE", "1000000 400000"},
        {"ShipDef.courier.linAccelerationCap.FORWARD", "60"},
        // 1e6 N / (10 t x 1.5e7 m/s x 10), in single precision.
        {"ShipDef.courier.thrusterFuelUse", "0.00066666665952653"},
        {"ShipDef.courier.roles.pirate, ShipDef.courier.roles.trader", "true nil"},
        {"ShipDef.missile_guided.tag, ShipDef.courier.shieldModelName", "MISSILE courier_shield"},
        {"ShipDef.courier.path", "ships/courier.json"},
        {"ShipDef.courier.raw.name, #ShipDef.courier.raw.roles", "Courier 3"},
        {"ShipDef.courier.raw.price", "42000"},
        {"(function() ShipDef.courier.raw.price = 1 return ShipDef.courier.raw.price end)()", "1"},
        {"(function() ShipDef.courier = 1 end)()", "error: attempting to write to a read-only table"},
        {"(function() ShipDef.courier.name = 'x' end)()", "error: attempting to write to a read-only table"},
        {"(function() ShipDef.courier.roles.x = true end)()",
         "error: attempting to write to a read-only table"},
        {"(function() ShipDef.courier.linearThrust.UP = 1 end)()",
         "error: attempting to write to a read-only table"},
    });
}

} // namespace
