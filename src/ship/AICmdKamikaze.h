#pragma once

#include "ship/AICommand.h"

// Rams a body at full speed: the order of a ship and the guidance of every
// missile. Finishes when the target is gone or dead. The target is borrowed
// and dropped when it leaves the Space.
class AICmdKamikaze : public AICommand {
public:
    AICmdKamikaze(DynamicBody* body, Body* target);
    // "index_for_target" is required: SavedGameCorruptException without it.
    explicit AICmdKamikaze(const nlohmann::json& obj);

    bool StepCommand() override;
    void SaveToJson(nlohmann::json& container, Space* space) override;
    void PostLoadFixup(Space* space) override;
    void OnDeleted(const Body* body) override;

    Body* GetTarget() const { return m_target; }

private:
    Body* m_target = nullptr;
    uint32_t m_targetIndex = 0;
};
