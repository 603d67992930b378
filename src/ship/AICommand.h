#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "core/StepContext.h"

class Body;
class DynamicBody;
class Propulsion;
class Space;

// Why an AI command ended (script enum "ShipAIError").
enum class ShipAIError : int32_t {
    NONE = 0,
    GRAV_TOO_HIGH = 1,
    REFUSED_PERM = 2,
    PRESS_TOO_HIGH = 3,
    ORBIT_IMPOSSIBLE = 4,
};
// The kinds of AI command (script enum "ShipAICmdName").
enum class ShipAICmdName : int32_t {
    CMD_NONE = 0,
    CMD_DOCK = 1,
    CMD_FLYTO = 2,
    CMD_FLYAROUND = 3,
    CMD_KILL = 4,
    CMD_KAMIKAZE = 5,
    CMD_HOLDPOSITION = 6,
    CMD_FORMATION = 7,
};

// One autopilot or guidance order of a ship or missile. The owner (a ship
// for its current command, a missile for its guidance) runs TimeStepUpdate
// once per physics step until it answers finished, then deletes it. A
// command may own one child command to which it delegates while the child
// runs. The commanded body is borrowed; bodies leaving the Space are
// reported through OnDeleted so that commands drop their pointers. Main
// thread only, inside the physics step. Commands start on a cache line: a
// step reads the base and the first fields of a command and of its child.
class alignas(64) AICommand {
public:
    // Commands nest no deeper than this in a save (the game itself saves at
    // most two levels).
    static constexpr int kMaxSavedDepth = 8;

    AICommand(DynamicBody* body, ShipAICmdName name);
    // The shared part of a saved command: the body index, "is_flyto" and the
    // child. Throws nlohmann::json errors for wrong types and
    // SavedGameCorruptException past kMaxSavedDepth.
    AICommand(const nlohmann::json& obj, ShipAICmdName name);
    AICommand(const AICommand&) = delete;
    AICommand& operator=(const AICommand&) = delete;
    virtual ~AICommand();

    // One step of steering over the owner's physics step (its length at
    // the current time acceleration, 0 while paused). True when the command
    // is finished.
    bool TimeStepUpdate(const StepContext& step) {
        m_context = &step;
        m_step = step.length;
        return StepCommand();
    }
    // A one-line description into a buffer of at least kStatusTextSize
    // bytes; a command with a child gives the child's.
    virtual void GetStatusText(char* buffer) const;
    // Stores the command's object under "ai_command" in the container.
    virtual void SaveToJson(nlohmann::json& container, Space* space);
    // Resolves the saved body indices of a loaded command held by owner;
    // SavedGameCorruptException, before any body is taken, when the saved
    // index names another body than owner. What the command holds stays
    // safe to delete after a refusal, whichever bodies are gone by then.
    void PostLoadFixupFor(Space* space, const Body* owner);
    // Resolves the saved body indices and takes the body's Propulsion;
    // SavedGameCorruptException when the commanded body is not a body of the
    // save with thrusters (a ship for every command but ramming), or a child
    // commands another body than its parent. Reached through PostLoadFixupFor.
    virtual void PostLoadFixup(Space* space);
    // A body is leaving the Space: drop every pointer to it.
    virtual void OnDeleted(const Body* body);

    // The command saved under "ai_command" in the container (owned by the
    // caller), or null without the key or for an unknown command name.
    static AICommand* LoadFromJson(const nlohmann::json& container);

    static constexpr int kStatusTextSize = 255;

    ShipAICmdName GetType() const { return m_cmdName; }
    DynamicBody* GetBody() const { return m_body; }
    const AICommand* GetChild() const { return m_child.get(); }
    bool IsFlyTo() const { return m_isFlyTo; }

protected:
    // Runs the child once: finished without a child; a finished child is
    // deleted. The answer is the child's.
    bool RunChild();
    // The command's own steering over m_step; true when it is finished.
    virtual bool StepCommand() = 0;
    // The time acceleration's rate of the current step: 0, 1, 10 ... 100000.
    double StepRate() const;
    void SetChild(AICommand* child) { m_child.reset(child); }
    // Fills the "common_ai_command" object of the command's save object.
    void SaveCommon(nlohmann::json& obj, Space* space) const;
    // The body a saved index names, or null for index 0; whether it is of the
    // kind expected is the caller's check.
    static Body* ResolveIndex(Space* space, uint32_t index);

    DynamicBody* m_body = nullptr;
    Propulsion* m_prop = nullptr;
    std::unique_ptr<AICommand> m_child;
    bool m_isFlyTo = false;
    // The step being steered over (TimeStepUpdate), and its length; the
    // context is valid only during the step.
    const StepContext* m_context = nullptr;
    float m_step = 0;
    ShipAICmdName m_cmdName = ShipAICmdName::CMD_NONE;
    uint32_t m_bodyIndex = 0;
};
