#pragma once

#include "core/Vector3.h"
#include "ship/AICommand.h"

class Ship;

// Flies around a body at an altitude: as the detour of a flight towards a
// target point (mode 0), ahead along the ship's course (mode 1), or as a
// standing orbit (mode 2 and up, counting to 4 as it settles, then
// finished). Far from the body it runs a tangent AICmdFlyTo child to the
// tangent point of its altitude sphere. The obstructor is borrowed; when it
// leaves the Space the command forgets it and finishes.
class AICmdFlyAround : public AICommand {
public:
    // An orbit or detour at relativeAltitude times the obstructor's radius.
    AICmdFlyAround(Ship* ship, Body* obstructor, double relativeAltitude, int mode);
    // Unconfigured: the caller calls Configure.
    explicit AICmdFlyAround(Ship* ship);
    explicit AICmdFlyAround(const nlohmann::json& obj);

    // Altitude in metres from the obstructor's centre, kept between its
    // avoidance radius and 95 % of its frame; a velocity below 1e-30 becomes
    // the circling speed.
    void Configure(Body* obstructor, double altitude, double velocity, int mode);
    void SetTargetPosition(const vector3d& position) {
        m_targetPos = position;
        m_hasTargetPos = true;
    }
    void SetMode(int mode) { m_mode = mode; }

    bool StepCommand() override;
    void GetStatusText(char* buffer) const override;
    // Drops the child first: it is rebuilt at the next step.
    void SaveToJson(nlohmann::json& container, Space* space) override;
    void PostLoadFixup(Space* space) override;
    void OnDeleted(const Body* body) override;

    Body* GetObstructor() const { return m_obstructor; }
    double GetAltitude() const { return m_alt; }
    double GetVelocity() const { return m_vel; }
    int GetMode() const { return m_mode; }

private:
    double LimitSpeed(double targetDistance, double targetAltitude) const;

    Body* m_obstructor = nullptr;
    uint32_t m_obstructorIndex = 0;
    double m_alt = 0;
    double m_vel = 0;
    int m_mode = 0;
    vector3d m_targetPos;
    bool m_hasTargetPos = false;
};
