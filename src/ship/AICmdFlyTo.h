#pragma once

#include "core/Vector3.h"
#include "ship/AICommand.h"
#include "world/FrameId.h"

class Ship;

// Flies a ship to a body (arriving short of it) or to a point of a frame,
// arriving at a chosen speed. It detours round the body of its frame with an
// AICmdFlyAround child when the straight path is unsafe, and recovers from a
// crash course. The target body is borrowed and dropped when it leaves the
// Space; without target body and frame the command is finished.
class AICmdFlyTo : public AICommand {
public:
    // To a body: 15 km short of it (4 avoidance radii of a planet); a surface
    // station becomes the point 15 km above its pad.
    AICmdFlyTo(Ship* ship, Body* target);
    // To a position of a frame, at endVelocity along the flight direction; a
    // tangent flight is a fly-around's way to its tangent point.
    AICmdFlyTo(Ship* ship, FrameId frame, const vector3d& position, double endVelocity, bool tangent);
    explicit AICmdFlyTo(const nlohmann::json& obj);

    bool StepCommand() override;
    void GetStatusText(char* buffer) const override;
    // Drops the child first: it is rebuilt at the next step.
    void SaveToJson(nlohmann::json& container, Space* space) override;
    // Also SavedGameCorruptException for a target frame that does not exist.
    void PostLoadFixup(Space* space) override;
    void OnDeleted(const Body* body) override;

    Body* GetTarget() const { return m_target; }
    FrameId GetTargetFrame() const { return m_targetFrame; }
    const vector3d& GetPositionOffset() const { return m_posOffset; }
    double GetEndVelocity() const { return m_endVel; }
    bool IsTangent() const { return m_tangent; }
    int GetState() const { return m_state; }
    // The target body's position in the ship's frame for the next step only,
    // from a parent that has just worked it out and readied its flying ship
    // (AI::PrepareToFly) in the same step.
    void SetTargetPositionForStep(const vector3d& position) {
        m_stepTargetPos = position;
        m_stepTargetPosSet = true;
    }

private:
    // Falling into the body of the ship's frame: climb away sideways.
    void RecoverFromCrashCourse(Ship* ship, const vector3d& rel, double targetDistance, double bodyMass);
    // The speed change and facing of a step with no hazard in the way.
    bool Approach(Ship* ship, const vector3d& targetVelocity, const vector3d& direction, const vector3d& rel,
                  double targetDistance, const Body* danger, double dangerRadius);

    // What every step reads comes first, so that with the command's base it
    // fills two cache lines.
    Body* m_target = nullptr;
    double m_dist = 0;
    double m_endVel = 0;
    FrameId m_targetFrame;
    FrameId m_refFrame;
    int m_state = -6;
    bool m_tangent = false;
    // Whether the reference direction was recorded for the reference frame.
    bool m_refDirSet = false;
    bool m_suicideRecovery = false;
    bool m_stepTargetPosSet = false;
    vector3d m_stepTargetPos;
    uint32_t m_targetIndex = 0;
    vector3d m_refDir;
    vector3d m_posOffset;
};
