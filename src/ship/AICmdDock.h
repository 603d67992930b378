#pragma once

#include "core/Vector3.h"
#include "ship/AICommand.h"

class Ship;
class SpaceStation;

// Docks a ship at a station: flies there (an AICmdFlyTo child beyond
// 16 km), asks for clearance, flies to the bay's first approach point,
// aligns with the bay with the gear down and makes the final approach until
// the station's docking sequence takes the ship. States 0 to 5, see the
// stages in TimeStepUpdate. Ends docked, refused (REFUSED_PERM), or at its
// first step when set-up failed (PRESS_TOO_HIGH, GRAV_TOO_HIGH). The
// station is borrowed and dropped when it leaves the Space.
class AICmdDock : public AICommand {
public:
    AICmdDock(Ship* ship, SpaceStation* station);
    explicit AICmdDock(const nlohmann::json& obj);

    bool StepCommand() override;
    void GetStatusText(char* buffer) const override;
    void SaveToJson(nlohmann::json& container, Space* space) override;
    // SavedGameCorruptException for a target that is not a station.
    void PostLoadFixup(Space* space) override;
    void OnDeleted(const Body* body) override;

    SpaceStation* GetTarget() const { return m_target; }
    int GetState() const { return m_state; }
    const vector3d& GetDockPosition() const { return m_dockPos; }

private:
    // Takes the bay's waypoint for the state; false when the bay has none.
    bool TakeWaypoint(Ship* ship, int port);
    // The approach of states 3 to 5; true when it must end (gravity).
    bool Approach(Ship* ship);

    SpaceStation* m_target = nullptr;
    vector3d m_dockPos, m_dockDir, m_dockUpDir;
    int m_state = 0;
    uint32_t m_targetIndex = 0;
};
