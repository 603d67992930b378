#pragma once

#include <memory>

#include "ship/Ship.h"
#include "sound/Sound.h"

class PlayerShipController;
class ShipCockpit;
class SpaceStation;

// The ship the user flies: a Ship steered by a PlayerShipController, with the
// user's sounds (damage, gear, hyperdrive, missiles, alerts, hull stress),
// the alert messages in the game log, the player's script events, the
// manual take-off, the planned manoeuvre and the optional cockpit model. One
// exists at a time: made by the game (new game or save), owned by the Space
// like every body; it owns its controller (through the ship) and its
// cockpit. Main thread only.
class Player : public Ship {
public:
    // A new game's ship; throws as Ship(type) for an unknown type.
    explicit Player(const ShipType::Id& type);
    // From a save; SavedGameCorruptException as Ship's, and for a save whose
    // controller is not the player's.
    Player(const nlohmann::json& obj, Space* space);
    ~Player() override;

    PhysicsObjectType GetType() const override { return OBJECT_PLAYER; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PLAYER || Ship::IsType(t); }
    bool OnDamage(Body* attacker, float kilograms, const CollisionContact& contact) override;
    void NotifyRemoved(const Body* removed) override;
    void StaticUpdate(const StepContext& step) override;
    bool DoDamage(float amount) override;
    bool SetWheelState(bool down) override;
    bool IsManuallyPiloted() const override;
    ShipJumpStatus InitiateHyperjumpTo(const SystemPath& dest, int warmupSeconds, double duration,
                                       const HyperjumpSounds& sounds, LuaRef checks) override;
    void AbortHyperjump() override;
    Missile* SpawnMissile(const MissileDef& def, Body* target) override;
    void SetShipType(const ShipType::Id& shipId) override;
    void SetAlertState(AlertStatus status) override;
    void OnLeaveSystem() override;
    void EnterHyperspace(const StepContext& step) override;
    void OnEnterSystem() override;
    void OnDocked(SpaceStation* station, int port) override;
    void OnUndocked(SpaceStation* station, int port) override;

    PlayerShipController* GetPlayerController() const;
    Body* GetCombatTarget() const;
    Body* GetNavTarget() const;
    Body* GetFollowTarget() const;
    void SetCombatTarget(Body* target, bool setFollowTo = false);
    void SetNavTarget(Body* target);
    void SetFollowTarget(Body* target);
    void ChangeCruiseSpeed(double delta);

    // Rebuilds the cockpit from the setting "EnableCockpit" and the type's
    // cockpit model (or "default_cockpit").
    void InitCockpit();
    void OnCockpitActivated();
    ShipCockpit* GetCockpit() const { return m_cockpit.get(); }

    // The manual departure: from a station (its rotation carried, a push up)
    // or, with null, from the ground; cruise control at 2 m/s.
    void DoFixspeedTakeoff(SpaceStation* station);

    // Calls the scripts' method "FireMissileAt" ("any", target) on the
    // player's ship object; a script error is fatal.
    void FireMissileAt(Body* target);

    // Thrust input ends the launch lock.
    void EndLaunchLock() { m_launchLockTimeout = 0; }

    // The velocity change (m/s, frame axes) still needed at the transfer
    // planner's burn point, and the planned burn time (0 without a plan).
    vector3d GetManeuverVelocity() const;
    int GetManeuverTime() const;

    const vector3d& GetLastJerk() const { return m_lastJerk; }
    const Sound::Handle& GetCreakSound() const { return m_creakSound; }

    // Lets Body::FromJson rebuild the player of a save; once at start-up.
    static void RegisterRestorer();

private:
    void Init();
    // The jerk of the last step at the rate's reciprocal, and the creaking it makes.
    void UpdateHullStress(float inverseRate);
    void LowHullWarning();

    std::unique_ptr<ShipCockpit> m_cockpit;
    Sound::Handle m_creakSound;
    vector3d m_lastAcceleration;
    vector3d m_lastJerk;
};
