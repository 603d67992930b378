#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <sigc++/sigc++.h>

#include "core/BlockPool.h"
#include "galaxy/SystemPath.h"
#include "lua/LuaRef.h"
#include "scenegraph/ModelSkin.h"
#include "ship/ShipType.h"
#include "sound/Sound.h"
#include "world/DynamicBody.h"

class AICommand;
class CargoBody;
class GunManager;
class Missile;
struct MissileDef;
class Propulsion;
class Sensors;
class Shields;
class ShipController;
class SpaceStation;
namespace SceneGraph {
class Animation;
class Model;
class NavLights;
} // namespace SceneGraph

// Where a ship is (script enum "ShipFlightState").
enum class ShipFlightState : int32_t {
    FLYING = 0,
    DOCKING = 1,
    UNDOCKING = 2,
    DOCKED = 3,
    LANDED = 4,
    JUMPING = 5,
    HYPERSPACE = 6,
};
// The answer to a hyperjump request (script enum "ShipJumpStatus"); the
// ship itself gives OK, CURRENT_SYSTEM and SAFETY_LOCKOUT.
enum class ShipJumpStatus : int32_t {
    OK = 0,
    CURRENT_SYSTEM = 1,
    NO_DRIVE = 2,
    INITIATED = 3,
    DRIVE_ACTIVE = 4,
    OUT_OF_RANGE = 5,
    INSUFFICIENT_FUEL = 6,
    SAFETY_LOCKOUT = 7,
};
// The ship's view of danger nearby (script enum "ShipAlertStatus").
enum class ShipAlertStatus : int32_t { NONE = 0, SHIP_NEARBY = 1, SHIP_FIRING = 2, MISSILE_DETECTED = 3 };

// A simulated spacecraft built from a ship type: a dynamic body with its
// Propulsion component, a flight state, hull and shield masses, landing
// gear, a launch lock, the hyperjump data and the script-visible properties
// through which scripts equip and inspect it. Made by scripts, by the game
// for the player and from saves; owned by the Space while in a system (the
// player's by the game). Main thread only.
class Ship : public DynamicBody, public PooledInOrder<Ship> {
public:
    using FlightState = ShipFlightState;
    using AlertStatus = ShipAlertStatus;

    enum ECMResult { ECM_NOT_FITTED = 0, ECM_ACTIVATED = 1, ECM_RECHARGING = 2 };
    // Sound names in the order jump, warm-up, abort.
    using HyperjumpSounds = std::array<std::string, 3>;

    // What every step reads comes first.
    struct HyperspaceData {
        float countdown = 0; // seconds; above 0 while a jump is counted down
        bool now = false;    // leave at the next static update
        SystemPath dest;
        double duration = 0;   // seconds spent in hyperspace
        LuaRef checks;         // may be empty
        std::string sounds[3]; // jump, warm-up, abort
        // Counts the jumps started and aborted: a check that starts or
        // aborts one answers for a countdown that no longer runs.
        uint32_t serial = 0;
    };

    // A new ship of a defined type. Throws std::invalid_argument with the
    // text "Unknown ship type '<id>'" for an id that names no type.
    explicit Ship(const ShipType::Id& shipId);
    // A ship from its save; SavedGameCorruptException for a missing key, a
    // value of the wrong type or out of range, or an unknown ship type.
    Ship(const nlohmann::json& obj, Space* space);
    ~Ship() override;

    PhysicsObjectType GetType() const override { return OBJECT_SHIP; }
    bool IsType(PhysicsObjectType t) const override {
        return t == OBJECT_SHIP || t == OBJECT_DYNAMICBODY || t == OBJECT_MODELBODY || t == GetType() ||
               t == OBJECT_BODY;
    }
    void PostLoadFixup(Space* space) override;
    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    void SetLabel(const std::string& label) override;
    // Moves the ship and starts the sensors' contact trails anew in its frame.
    void SetFrame(FrameId f) override;
    bool IsInSpace() const override { return m_flightState != FlightState::HYPERSPACE; }
    void SaveToJson(nlohmann::json& obj, Space* space) override;
    // Passes a body leaving the Space to the AI command.
    void NotifyRemoved(const Body* removed) override;
    bool OnCollision(Body* other, uint32_t flags, double relVel) override;
    // Kilograms of damage, from an attacker or a collision; always true.
    bool OnDamage(Body* attacker, float kilograms, const CollisionContact& contact) override;
    void StaticUpdate(const StepContext& step) override;
    void TimeStepUpdate(const StepContext& step) override;
    vector3d CalcAtmosphericForce() const override;

    // Damage without attacker (heat, over-pressure); 1 % is taken as tonnes.
    virtual bool DoDamage(float amount);
    virtual void SetAlertState(AlertStatus status);
    virtual ShipJumpStatus InitiateHyperjumpTo(const SystemPath& dest, int warmupSeconds, double duration,
                                               const HyperjumpSounds& sounds, LuaRef checks);
    virtual void OnLeaveSystem();
    // Leaves the Space in a departure hyperspace cloud.
    virtual void EnterHyperspace(const StepContext& step);
    virtual void OnEnterSystem();
    // Arrival: called once the arrival cloud put the ship into a Space.
    void EnterSystem();
    void Explode();
    ECMResult UseECM();
    float GetECMRechargeTime() const;
    // Seconds until the ECM can fire again; 0 when it is ready.
    float GetECMRechargeLeft() const { return m_ecmRecharge; }
    void UpdateAlertState(const StepContext& step);
    // The air's turning moment for a step at the time acceleration `rate`.
    vector3d CalcAtmosphericTorque(double rate) const;
    double GetHullTemperature() const;
    float GetAtmosphericPressureLimit() const;
    // Queues a cargo body (the ship owns it until it leaves); while not
    // flying the body is deleted and the answer is false.
    bool SpawnCargo(Body* cargo);
    // Launches a missile 10 m below the hull's front end at 40 m/s forward
    // and, given a target, sends it there; null (nothing made) unless
    // flying in a Space. Throws std::invalid_argument for a definition
    // Missile::CheckDefinition refuses.
    virtual Missile* SpawnMissile(const MissileDef& def, Body* target);
    Body* GetHyperspaceCloud() const { return m_hyperspaceCloud; }

    // Docking hand-overs with a station's bays: SetDockedWith puts the ship
    // into the bay (a station) or launches it from its bay (null); Undock
    // launches it, false when not docked or the station refuses.
    virtual void SetDockedWith(SpaceStation* station, int port);
    bool Undock();
    virtual void OnDocked(SpaceStation* station, int port);
    virtual void OnUndocked(SpaceStation* station, int port);
    virtual void OnLanded(Body* planet);
    virtual void OnTakeOff(Body* planet);
    virtual bool SetWheelState(bool down);
    virtual bool IsManuallyPiloted() const { return false; }
    // Changes the type of an existing ship (defined ids only, as the
    // constructor).
    virtual void SetShipType(const ShipType::Id& shipId);
    // Stops a hyperjump countdown.
    virtual void AbortHyperjump();

    // Flight state, gear, landing.
    void SetFlightState(FlightState state);
    FlightState GetFlightState() const { return m_flightState; }
    float GetLaunchLockTimeout() const { return m_launchLockTimeout; }
    float GetWheelState() const { return m_wheelState; }
    int GetWheelTransition() const { return m_wheelTransition; }
    // Puts the ship on a planet (a body with a terrain height) at a latitude
    // and longitude in radians.
    virtual void SetLandedOn(Body* planet, float latitude, float longitude);
    void TestLanded();
    void Blastoff();
    // The station whose bay holds the ship, or null.
    Body* GetDockedWith() const { return m_dockedWith; }
    SpaceStation* GetDockedStation() const;
    int GetDockedPort() const { return m_dockedWithPort; }
    double GetLandingPosOffset() const { return m_landingMinOffset; }

    // Masses and capabilities from the properties scripts set.
    void UpdateLuaStats();
    void UpdateFuelStats();
    void UpdateEquipStats();

    void SetShipName(const std::string& name);
    const std::string& GetShipName() const { return m_shipName; }
    void SetSkin(const SceneGraph::ModelSkin& skin);
    const SceneGraph::ModelSkin& GetSkin() const { return m_skin; }
    void SetPattern(unsigned index);
    void SetHullPercent(float percent);
    float GetHullPercent() const;
    float GetShieldsPercent() const;
    bool IsInvulnerable() const { return m_invulnerable; }
    void SetInvulnerable(bool b) { m_invulnerable = b; }
    uint8_t GetRelations(const Body*) const { return 50; }
    AlertStatus GetAlertStatus() const { return m_alertStatus; }
    float GetPercentHull() const { return GetHullPercent(); }

    const ShipType* GetShipType() const { return m_type; }
    Propulsion* GetPropulsion() const { return m_propulsion; }
    // The ship's GunManager component; replaced by a type change.
    GunManager* GetGuns() const { return m_guns; }
    // The ship's Shields component and the instance of its type's shield
    // model they light up (null when the type has none); both owned by the
    // ship.
    const Shields* GetShields() const { return m_shields; }
    const SceneGraph::Model* GetShieldModel() const { return m_shieldModel.get(); }
    // The ship's radar and its model's blinking lights, both owned by the
    // ship and made anew by a type change.
    Sensors& GetSensors() { return *m_sensors; }
    const SceneGraph::NavLights& GetNavLights() const { return *m_navLights; }
    float GetHullMassLeft() const { return m_hullMassLeft; }
    float GetShieldMass() const { return m_shieldMass; }
    float GetShieldMassLeft() const { return m_shieldMassLeft; }
    float GetFuelMassLeft() const { return m_fuelMassLeft; }
    float GetStaticMass() const { return m_staticMass; }
    float GetLoadedMass() const { return m_loadedMass; }
    float GetHyperspaceRange() const { return m_hyperspaceRange; }
    float GetMaxHyperspaceRange() const { return m_maxHyperspaceRange; }
    int GetRadarLevel() const { return m_radarLevel; }
    int GetFuelScoopLevel() const { return m_fuelScoopLevel; }
    int GetAtmoShieldLevel() const { return m_atmoShieldLevel; }
    int GetHullAutorepairLevel() const { return m_hullAutorepairLevel; }
    const HyperspaceData& GetHyperspaceData() const { return m_hyperspace; }
    // Where the ship's jump leads; a ship carried along through hyperspace
    // is sent back to the system it left.
    void SetHyperspaceDest(const SystemPath& dest) { m_hyperspace.dest = dest; }

    // The controller that steers the ship each step; the ship takes
    // ownership and deletes the one it held.
    void SetController(ShipController* controller);
    ShipController* GetController() const { return m_controller.get(); }

    // AI orders. Each replaces the current command; a command whose set-up
    // fails still becomes current and reports its AI error through
    // "onAICompleted" at its first step. AIHoldPosition keeps the reserve
    // fuel, the others set it from the fuel left.
    void AIHoldPosition();
    // Docks at a station: flight, clearance, approach and the bay.
    void AIDock(SpaceStation* station);
    void AIKamikaze(Body* target);
    // Flies to a body; a ship target is followed in formation 1000 m to its
    // left and 1000 m behind it.
    void AIFlyTo(Body* target);
    // Orbits a body at relativeAltitude times its radius.
    void AIOrbit(Body* body, double relativeAltitude);
    void AIKill(Ship* target);
    // Deletes the current command (no event).
    void AIClearInstructions();
    bool AIIsActive() const { return m_curAICmd != nullptr; }
    const AICommand* GetAICommand() const { return m_curAICmd.get(); }
    // Whether the current command attacks or rams that body.
    bool AIIsAttacking(const Body* body) const;
    // The command's status text, or "AI inactive"; the buffer holds at
    // least AICommand::kStatusTextSize bytes.
    void AIGetStatusText(char* buffer) const;
    // One step of the AI: false while the launch lock holds or the command
    // goes on; true when no command runs after the step (a finished command
    // queues "onAICompleted" with its AI error's name).
    bool AITimeStep(const StepContext& step);
    // Corrects the velocity of a ship under AI when the time acceleration
    // changes (nothing without a command).
    void TimeAccelAdjust(float timeStep);

    // Lets Body::FromJson rebuild ships of saves; once at start-up.
    static void RegisterRestorer();

    // A property as a number: absent, not a number or not finite gives 0,
    // and a number beyond +-kMaxPropertyNumber that bound. Scripts (a mod's
    // setprop among them) may set any property; the engine's sums, casts and
    // narrowings of what it reads stay within range.
    static constexpr double kMaxPropertyNumber = 1e9;
    double PropertyNumber(const char* name) const;
    // The same, not below 0: an amount (a mass, a range).
    double PropertyAmount(const char* name) const { return std::max(0.0, PropertyNumber(name)); }
    // Pushes the method scripts define on the ship's class, as the game's code
    // holds it, and the ship above it; false (nothing pushed) without one.
    bool PushScriptMethod(const char* name);

    sigc::signal<void()> onDock;
    sigc::signal<void()> onUndock;
    sigc::signal<void()> onLanded;
    sigc::signal<void()> onTypeChanged;

protected:
    // Calls a method scripts define on the ship's class; a script error is
    // fatal. Leaves nresults values on the Lua stack when the method ran and
    // answers true; false (nothing pushed) without a method or a Lua state.
    bool CallScriptMethod(const char* name, int nresults);
    // Makes type the ship's and names it in the property "shipId". The hold
    // the scripts fill, the property "totalCargo" (units of cargo), becomes
    // the type's cargo space, unless keepHold and the ship has one already:
    // a loaded ship keeps the hold it saved, and a save made before new
    // ships had a hold gets the type's.
    void SetShipTypeFields(const ShipType& type, bool keepHold);

    // The members every step reads or writes come first, together, up to
    // and including the start of m_hyperspace; the rest follows.
    FlightState m_flightState = FlightState::FLYING;
    AlertStatus m_alertStatus = AlertStatus::NONE;
    float m_ecmRecharge = 0;
    Propulsion* m_propulsion = nullptr;
    GunManager* m_guns = nullptr;
    float m_shieldCooldown = 0;
    float m_launchLockTimeout = 0;
    float m_wheelState = 0;
    int m_wheelTransition = 0;
    bool m_testLanded = false;
    bool m_forceWheelUpdate = false;
    bool m_invulnerable = false;

private:
    // Makes the command current after clearing the old one.
    void SetAICommand(AICommand* command);
    // Keeps part of the fuel out of the AI's reach: half of what is left
    // below half a tank, else a quarter of the tank.
    void SetAIReserveFuel();
    Body* FramePlanet() const;
    void UpdateFuelScoop(float dt);
    void UpdateWeaponSounds(const GunManager& guns);
    // The engine sounds of the player's ship, from its thruster levels.
    void UpdateThrusterSounds();
    void UpdateHyperspace(const StepContext& step);
    void SpawnQueuedCargo(const StepContext& step);
    bool ScoopCargo(CargoBody* cargo);
    // Shields first, then the hull; sets the shield cooldown.
    void TakeHullDamage(float tonnes);
    void Init();
    // A new instance of the type's shield model, whose meshes the shields
    // take; none (shields cleared) when the model cache has no such model.
    void InitShieldModel();
    // Gives every material of the model the hull's heat gradient.
    void InitMaterials();
    // The direction of flight in the model's axes and the hull temperature,
    // on every material of the model, for the glow of a hull in the air.
    void SetHeatingOnMaterials();
    // While the ECM recharges: 100 points of its light round the ship,
    // fading with the time left.
    void RenderECM(Graphics::Renderer* renderer, const vector3d& viewCoords, const matrix4x4d& viewTransform);
    void SetFlightStateProperty();
    void SetMassProperties();
    void SetModelForType();

    float m_staticMass = 0;
    float m_hullMassLeft = 0;
    float m_shieldMass = 0;
    float m_shieldMassLeft = 0;
    float m_fuelMassLeft = 0;
    int m_atmoShieldLevel = 0;
    int m_radarLevel = 0;
    int m_fuelScoopLevel = 0;
    int m_hullAutorepairLevel = 0;
    const ShipType* m_type = nullptr;
    std::unique_ptr<ShipController> m_controller;
    std::unique_ptr<AICommand> m_curAICmd;
    // Members go before the bases: the lights leave the model's tree while
    // the model still exists.
    std::unique_ptr<SceneGraph::NavLights> m_navLights;
    // The last step's lights update left them disabled and hidden.
    bool m_navLightsHidden = false;
    SceneGraph::Animation* m_landingGearAnimation = nullptr;
    PropertyMap::NumberWriter m_fuelProperty;
    PropertyMap::NumberWriter m_fuelMassLeftProperty;
    std::deque<Body*> m_cargoQueue;

protected:
    HyperspaceData m_hyperspace;
    Body* m_dockedWith = nullptr; // a SpaceStation
    int m_dockedWithPort = 0;
    uint32_t m_dockedWithIndex = 0;
    Shields* m_shields = nullptr;
    double m_lastAlertUpdate = 0;
    double m_lastFiringAlert = 0;
    bool m_shipNear = false, m_shipFiring = false, m_missileDetected = false;

private:
    PropertyMap::NumberWriter m_shieldMassLeftProperty;
    PropertyMap::NumberWriter m_hullMassLeftProperty;
    PropertyMap::NumberWriter m_hullPercentProperty;
    float m_loadedMass = 0;
    int m_freeCargo = 0;
    int m_usedCargo = 0;
    float m_hyperspaceRange = 0;
    float m_maxHyperspaceRange = 0;
    int m_cargoLifeSupportLevel = 0;
    SceneGraph::ModelSkin m_skin;
    std::unique_ptr<SceneGraph::Model> m_shieldModel;
    std::unique_ptr<Sensors> m_sensors;
    double m_landingMinOffset = 0;
    std::string m_shipName;
    Body* m_hyperspaceCloud = nullptr;
    double m_fuelScoopAccumulator = 0;
    double m_lastCargoSpawn = 0;
    Sound::Handle m_beamSounds[2];
};
