#pragma once

#include "core/BlockPool.h"
#include "core/StepContext.h"

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

class Body;
class Ship;
class Space;

// The player's flight modes (script enum "ShipControllerFlightControlState");
// the base controller is always in CONTROL_MANUAL.
enum class ShipControllerFlightControlState : int32_t {
    CONTROL_MANUAL = 0,
    CONTROL_FIXSPEED = 1,
    CONTROL_FIXHEADING_FORWARD = 2,
    CONTROL_FIXHEADING_BACKWARD = 3,
    CONTROL_FIXHEADING_NORMAL = 4,
    CONTROL_FIXHEADING_ANTINORMAL = 5,
    CONTROL_FIXHEADING_RADIALLY_INWARD = 6,
    CONTROL_FIXHEADING_RADIALLY_OUTWARD = 7,
    CONTROL_FIXHEADING_KILLROT = 8,
    CONTROL_AUTOPILOT = 9,
};

// Decides once per physics step how a ship is steered. The base controller
// steers every ship that scripts and the AI fly: its step runs the ship's AI
// command. The player's ship takes a derived controller that reads the
// flight controls. Owned by its ship (Ship::SetController), which deletes it
// with itself or when it takes another; the ship pointer is set by the ship.
// Main thread only.
class ShipController : public PooledInOrder<ShipController> {
public:
    ShipController() = default;
    ShipController(const ShipController&) = delete;
    ShipController& operator=(const ShipController&) = delete;
    virtual ~ShipController() = default;

    // Saved as the ship's "controller_type": 0 here, 1 for the player's.
    virtual int GetType() const { return 0; }
    // The controller's own keys in the ship's save object (none here).
    virtual void SaveToJson(nlohmann::json& shipObject, Space* space);
    virtual void LoadFromJson(const nlohmann::json& shipObject);
    virtual void PostLoadFixup(Space* space);
    // The ship's AI step; its answer is dropped.
    virtual void StaticUpdate(const StepContext& step);
    virtual void SetFlightControlState(ShipControllerFlightControlState state);
    virtual ShipControllerFlightControlState GetFlightControlState() const {
        return ShipControllerFlightControlState::CONTROL_MANUAL;
    }
    virtual double GetCruiseSpeed() const { return 0.0; }
    virtual void ChangeCruiseSpeed(double delta);
    virtual Body* GetFollowTarget() { return nullptr; }

    Ship* GetShip() const { return m_ship; }

protected:
    Ship* m_ship = nullptr;

private:
    friend class Ship;
};
