#pragma once

#include "core/Vector3.h"

class Body;

// The player's planned orbital manoeuvre: a velocity change split into
// prograde, normal and radial parts, made at a start time, with the position
// and velocity it applies to (in the non-rotating frame of the player's
// frame). A position of exactly (0, 0, 0) means no plan. One instance,
// Cv::planner, made at start-up and deleted at shutdown; it reads the player
// through WorldGame and the game time from GameClock. Main thread only.
class TransferPlanner {
public:
    // Axis 0 prograde, 1 normal, 2 radial; another axis changes no part.
    void AddDv(int axis, double delta);
    // Moves the burn in time; the plan starts from where the player will be
    // then. Without a player or the body its frame orbits, nothing changes.
    void AddStartTime(double delta);
    void IncreaseFactor();
    void DecreaseFactor();
    void ResetFactor() { m_factor = 1.0; }
    double GetFactor() const { return m_factor; }
    double GetDv(int axis) const;
    // The planned change as a vector; (0, 0, 0) without a plan.
    vector3d GetOffsetVel() const;
    const vector3d& GetPosition() const { return m_position; }
    // The velocity after the burn.
    vector3d GetVel() const { return m_velocity + GetOffsetVel(); }
    double GetStartTime() const { return m_startTime > 0 ? m_startTime : 0.0; }
    void ResetDvAxis(int axis);
    void ResetDv();
    void ResetStartTime();

private:
    static bool IsAxis(int axis) { return axis >= 0 && axis < 3; }
    // The plan takes the player's current position and velocity, or none.
    void TakePlayerState();

    double m_dv[3] = {0, 0, 0};
    double m_factor = 1.0;
    double m_factorStep = 5.0;
    vector3d m_position;
    vector3d m_velocity;
    double m_startTime = 0;
};

namespace Cv {
extern TransferPlanner* planner;
}
