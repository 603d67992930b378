#pragma once

#include "ship/AICommand.h"

// Stops the ship and keeps it still in its frame. Never finishes by itself:
// it runs until the ship gets another command.
class AICmdHoldPosition : public AICommand {
public:
    explicit AICmdHoldPosition(DynamicBody* ship) : AICommand(ship, ShipAICmdName::CMD_HOLDPOSITION) {}
    explicit AICmdHoldPosition(const nlohmann::json& obj) : AICommand(obj, ShipAICmdName::CMD_HOLDPOSITION) {}

    bool StepCommand() override;
};
