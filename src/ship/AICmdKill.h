#pragma once

#include "core/Vector3.h"
#include "ship/AICommand.h"

class GunManager;
class Ship;

// Attacks another ship with the guns: leads the target, drifts its aim,
// dodges sideways and keeps a chosen range, with random choices drawn from
// Cv::rng. Beyond 16 km an AICmdFlyTo child closes in first. Finishes when
// the target is gone or dead; deleting it stops every weapon group. The
// target is borrowed and dropped when it leaves the Space.
class AICmdKill : public AICommand {
public:
    AICmdKill(Ship* ship, Ship* target);
    explicit AICmdKill(const nlohmann::json& obj);
    ~AICmdKill() override;

    bool StepCommand() override;
    void SaveToJson(nlohmann::json& container, Space* space) override;
    // SavedGameCorruptException for a target that is not a ship.
    void PostLoadFixup(Space* space) override;
    void OnDeleted(const Body* body) override;

    Ship* GetTarget() const { return m_target; }

private:
    GunManager* Guns() const;
    // Where to aim and whether to fire, re-drawn when the aim timer runs out.
    void Aim(Ship* ship, const vector3d& lead, const vector3d& toTarget, const vector3d& forward,
             double distance, double range, double now);
    // The sideways and closing thrust levels.
    double Evade(Ship* ship, const vector3d& toTarget, const vector3d& forward, const vector3d& relVel,
                 double distance, double now, double& y);
    double KeepRange(const vector3d& toTarget, const vector3d& forward, const vector3d& relVel,
                     const vector3d& targetAccel, double distance, double now);

    Ship* m_target = nullptr;
    uint32_t m_targetIndex = 0;
    double m_aimTimer = 0, m_evadeTimer = 0, m_rangeTimer = 0;
    vector3d m_aimOffset, m_aimDrift, m_lastTargetVel;
};
