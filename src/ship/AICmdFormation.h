#pragma once

#include "core/Vector3.h"
#include "ship/AICommand.h"

class Ship;

// Keeps a ship at an offset (in the target's axes) from another ship,
// facing the target's heading. Beyond 30 km an AICmdFlyTo child closes in
// first. Finishes only when the target is gone; the target is borrowed and
// dropped when it leaves the Space.
class AICmdFormation : public AICommand {
public:
    AICmdFormation(Ship* ship, Ship* target, const vector3d& offset);
    explicit AICmdFormation(const nlohmann::json& obj);

    bool StepCommand() override;
    void GetStatusText(char* buffer) const override;
    // Drops the child first: it is rebuilt at the next step.
    void SaveToJson(nlohmann::json& container, Space* space) override;
    // SavedGameCorruptException for a target that is not a ship.
    void PostLoadFixup(Space* space) override;
    void OnDeleted(const Body* body) override;

    Ship* GetTarget() const { return m_target; }
    const vector3d& GetOffset() const { return m_offset; }

private:
    Ship* m_target = nullptr;
    vector3d m_offset;
    uint32_t m_targetIndex = 0;
};
