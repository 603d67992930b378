/*
 * Holds one planned burn as three amounts along axes that are derived from a stored position and
 * velocity. The first AddDv captures that state from the player, AddStartTime replaces it with a
 * prediction along the current orbit, and the resets drop it or take it afresh. A zero position
 * marks the absence of a plan, so GetOffsetVel returns zero then even if amounts are set.
 */
#include "ship/TransferPlanner.h"

#include <cmath>

#include "core/GameClock.h"
#include "galaxy/Orbit.h"
#include "galaxy/SystemBody.h"
#include "ship/AICommandHelpers.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/WorldGame.h"

TransferPlanner* Cv::planner = nullptr;

namespace {

Body* PlayerBody() {
    const Space* space = World::CurrentSpace();
    return space ? WorldGame::Get().Player(space->GetGame()) : nullptr;
}

// The non-rotating frame of the player's frame, or none.
FrameId PlayerFrame(const Body* player) {
    if (!player || !Frame::GetFrame(player->GetFrame()))
        return FrameId::Invalid;
    return AI::NonRotFrame(player->GetFrame());
}

} // namespace

void TransferPlanner::AddDv(int axis, double delta) {
    // Only the first change captures the player's state; later ones add to the same plan, so its
    // axes do not drift while the player edits it.
    if (m_position == vector3d(0.0)) {
        const Body* player = PlayerBody();
        const FrameId frame = PlayerFrame(player);
        if (frame.valid()) {
            m_position = player->GetPositionRelTo(frame);
            m_velocity = player->GetVelocityRelTo(frame);
        }
        m_startTime = GameClock::Now();
    }
    if (IsAxis(axis))
        m_dv[axis] += delta * m_factor;
}

void TransferPlanner::AddStartTime(double delta) {
    const Body* player = PlayerBody();
    const FrameId frame = PlayerFrame(player);
    const SystemBody* sbody = frame.valid() ? Frame::GetFrame(frame)->GetSystemBody() : nullptr;
    if (!sbody)
        return;
    const double now = GameClock::Now();
    // A start time within a second of zero counts as unset, and the shift begins from now: at time
    // 1000, delta 10 with factor 5 gives 1050.
    const double t = std::fabs(m_startTime) < 1 ? now : m_startTime;
    m_startTime = t + delta * m_factor;
    const double dt = m_startTime - now;
    if (dt > 0) {
        const double mass = sbody->GetMassInKg();
        // The prediction starts from the player's present state, not the stored one, so repeated
        // shifts do not build on each other.
        const Orbit orbit = Orbit::FromPositionAndVelocity(player->GetPositionRelTo(frame),
                                                           player->GetVelocityRelTo(frame), mass);
        m_position = orbit.PositionAtTime(dt);
        m_velocity = orbit.VelocityAtTime(mass, dt);
    } else {
        m_startTime = 0;
        TakePlayerState();
    }
}

void TransferPlanner::TakePlayerState() {
    const Body* player = PlayerBody();
    const FrameId frame = PlayerFrame(player);
    // GetOffsetVel still reads the old position here, so the test must come before the
    // assignments; without a plan or with no net change, the state is cleared.
    if (frame.valid() && GetOffsetVel() != vector3d(0.0)) {
        m_position = player->GetPositionRelTo(frame);
        m_velocity = player->GetVelocityRelTo(frame);
    } else {
        m_position = vector3d(0.0);
        m_velocity = vector3d(0.0);
    }
}

void TransferPlanner::IncreaseFactor() {
    // The limit is tested before the step, so the factor can pass it once: from 1 it climbs 5, 25,
    // 125, 625, 3125 and stops there.
    if (m_factor > 1000)
        return;
    m_factor *= m_factorStep;
}

void TransferPlanner::DecreaseFactor() {
    if (m_factor < 0.0002)
        return;
    m_factor /= m_factorStep;
}

double TransferPlanner::GetDv(int axis) const {
    return IsAxis(axis) ? m_dv[axis] : 0.0;
}

vector3d TransferPlanner::GetOffsetVel() const {
    if (m_position == vector3d(0.0))
        return vector3d(0.0);
    // The axes belong to the planned point, so moving the burn turns the vector while the amounts
    // stay. With position along x and velocity along y, amounts 10, 0, 5 give (5, 10, 0).
    const vector3d p = m_position.Normalized();
    const vector3d v = m_velocity.Normalized();
    const vector3d n = m_position.Cross(m_velocity).Normalized();
    return v * m_dv[0] + n * m_dv[1] + p * m_dv[2];
}

void TransferPlanner::ResetDvAxis(int axis) {
    if (!IsAxis(axis))
        return;
    m_dv[axis] = 0;
    // A plan with a start time set keeps its state even when all amounts are zero.
    if (std::fabs(m_startTime) < 1 && GetOffsetVel() == vector3d(0.0)) {
        m_position = vector3d(0.0);
        m_velocity = vector3d(0.0);
        m_startTime = 0;
    }
}

void TransferPlanner::ResetDv() {
    m_dv[0] = m_dv[1] = m_dv[2] = 0;
    if (std::fabs(m_startTime) < 1) {
        m_position = vector3d(0.0);
        m_velocity = vector3d(0.0);
        m_startTime = 0;
    }
}

void TransferPlanner::ResetStartTime() {
    m_startTime = 0;
    TakePlayerState();
}
