/*
 * Fights another ship at close range and leaves the approach to a fly-to child. A step works out
 * the target's relative position, velocity and acceleration, from these the lead direction, then
 * turns the nose and sets the three thrust levels. Aim, Evade and KeepRange each have a timer:
 * they draw a new random choice when it runs out and keep the old one until then. Evade and
 * KeepRange keep theirs in the propulsion's thruster levels, not in fields of the command.
 */
#include "ship/AICmdKill.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Random.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICommandHelpers.h"
#include "ship/Axes.h"
#include "ship/GunManager.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/Frame.h"
#include "world/Space.h"

using nlohmann::json;

namespace {

// Squared, so the child can be checked without a square root. It must stay the square of the 16000
// in StepCommand, or a child could be dropped and rebuilt in the same step.
constexpr double kCloseRangeSqr = 2.56e8; // 16 km

// Each call advances the shared generator, so adding, removing or reordering draws changes every
// later random choice.
double Draw() {
    return Cv::rng.NextUnit();
}

double Sign(double x) {
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

} // namespace

AICmdKill::AICmdKill(Ship* ship, Ship* target)
    : AICommand(ship, ShipAICmdName::CMD_KILL), m_target(target), m_lastTargetVel(target->GetVelocity()) {}

AICmdKill::AICmdKill(const json& obj) : AICommand(obj, ShipAICmdName::CMD_KILL) {
    m_targetIndex = SaveRead::Index(obj.at("index_for_target"));
}

AICmdKill::~AICmdKill() {
    if (GunManager* guns = Guns())
        guns->SetAllGroupsFiring(false);
}

GunManager* AICmdKill::Guns() const {
    // Asked of the ship each time: a type change replaces the component.
    return m_body && m_body->IsType(OBJECT_SHIP) ? static_cast<Ship*>(m_body)->GetGuns() : nullptr;
}

void AICmdKill::SaveToJson(json& container, Space* space) {
    json obj = json::object();
    SaveCommon(obj, space);
    obj["index_for_target"] = space ? space->GetIndexForBody(m_target) : 0u;
    container["ai_command"] = std::move(obj);
}

void AICmdKill::PostLoadFixup(Space* space) {
    AICommand::PostLoadFixup(space);
    m_target = AI::ShipFromIndex(space, m_targetIndex);
    // The timers are not saved. At zero they make all three choices be drawn afresh, and
    // re-reading the velocity keeps the first measured acceleration from starting at a stale
    // value.
    m_aimTimer = m_evadeTimer = m_rangeTimer = 0;
    if (m_target)
        m_lastTargetVel = m_target->GetVelocity();
}

void AICmdKill::OnDeleted(const Body* body) {
    if (m_target == body)
        m_target = nullptr;
    AICommand::OnDeleted(body);
}

bool AICmdKill::StepCommand() {
    if (!m_body->IsType(OBJECT_SHIP))
        return false;
    Ship* ship = static_cast<Ship*>(m_body);
    if (!AI::PrepareToFly(ship))
        return false;
    if (!m_target || m_target->IsDead())
        return true;

    const FrameId shipFrame = ship->GetFrame();
    const Frame* targetFrame = Frame::GetFrame(m_target->GetFrame());
    const vector3d targetPos = AI::PositionInFrame(targetFrame, shipFrame, m_target->GetPosition());
    const vector3d rel = targetPos - ship->GetPosition();
    const double d2 = rel.LengthSqr();
    if (m_child) {
        if (d2 < kCloseRangeSqr) {
            m_child.reset();
        } else {
            // A fly-to after the same target steers from the same position.
            if (m_child->GetType() == ShipAICmdName::CMD_FLYTO) {
                auto* flyTo = static_cast<AICmdFlyTo*>(m_child.get());
                if (flyTo->GetTarget() == m_target)
                    flyTo->SetTargetPositionForStep(targetPos);
            }
            if (!RunChild())
                return false;
        }
    }

    // Without weapons both stay 0: the lead becomes the plain direction to the target, and Aim
    // holds fire at any distance above 0.
    double speed = 0, range = 0;
    if (const GunManager* guns = ship->GetGuns(); guns && guns->GetNumWeapons() > 0) {
        const ProjectileData& shot = guns->GetWeapons()[0].data.projectile;
        speed = shot.speed;
        range = shot.speed * shot.lifespan;
    }

    const double step = m_step;
    const double distance = std::sqrt(d2);
    // The target's velocity relative to the ship, as Body::GetVelocityRelTo
    // works it out, from the frames at hand.
    const vector3d relVel =
        AI::VelocityInFrame(targetFrame, shipFrame, m_target->GetVelocity(), m_target->GetPosition()) -
        AI::VelocityInFrame(Frame::GetFrame(shipFrame), shipFrame, ship->GetVelocity(), ship->GetPosition());
    // rel.Normalized() with the length already worked out.
    const vector3d toTarget = d2 < 1e-18 ? vector3d(1, 0, 0) : rel / distance;
    const vector3d forward = -Axes::Column(ship->GetOrient(), 2);
    // A paused step measures no acceleration.
    const vector3d targetAccel =
        step > 0 ? (m_target->GetVelocity() - m_lastTargetVel) / step : vector3d(0.0);
    m_lastTargetVel = m_target->GetVelocity();
    // The lead from the relative position and velocity worked out above;
    // without a projectile speed it is the direction to the target.
    const vector3d lead = speed == 0 ? toTarget : Propulsion::LeadDirection(rel, relVel, targetAccel, speed);

    if (distance >= 16000) {
        m_child.reset(new AICmdFlyTo(ship, m_target));
        RunChild();
        return false;
    }

    const double now = m_context->time;
    if (now > m_aimTimer)
        Aim(ship, lead, toTarget, forward, distance, range, now);
    m_aimOffset += m_aimDrift * step;
    m_prop->TurnToFaceDirection((lead + m_aimOffset).Normalized(),
                                (lead - toTarget).Dot((lead - forward).Normalized()), m_step);

    double y = 0;
    // Separate statements fix the order of the random draws; as arguments of one call their order
    // would be unspecified.
    const double x = Evade(ship, toTarget, forward, relVel, distance, now, y);
    const double z = KeepRange(toTarget, forward, relVel, targetAccel, distance, now);
    m_prop->SetLinThrusterState(vector3d(x, y, z));
    return false;
}

void AICmdKill::Aim(Ship* ship, const vector3d& lead, const vector3d& toTarget, const vector3d& forward,
                    double distance, double range, double now) {
    const double a = (lead - forward).Length();
    const double b = (lead - toTarget).Length();
    // The further the nose is off the lead, the longer this aim lasts: a = 0.1 gives 0.1 to 0.6
    // seconds.
    m_aimTimer = now + a + 0.5 * Draw();
    const double r2 = Draw(), r3 = Draw(), r4 = Draw(), r5 = Draw();
    const double spread = 2 * b + 0.02 + 2 * a;
    // Starts the aim where the nose already points, since lead plus this offset is forward. The
    // drift then carries it towards the lead.
    m_aimOffset = forward - lead;
    const double span = m_aimTimer - now;
    // The drift reaches its random point when the timer runs out; a timer
    // that has no time to run drifts nowhere.
    auto drift = [&](double r, double offset) {
        // The end point lies within a quarter of spread on each axis. With a = 0.1 and b = 0.05,
        // spread is 0.32 and the aim ends at most 0.08 from the lead.
        return span > 0 ? ((r - 0.5) * spread * r5 * 0.5 - offset) / span : 0.0;
    };
    m_aimDrift = vector3d(drift(r4, m_aimOffset.x), drift(r3, m_aimOffset.y), drift(r2, m_aimOffset.z));
    const double r6 = Draw();
    GunManager* guns = Guns();
    if (!guns)
        return;
    // The error allowed grows as the range shrinks. With a radius of 20 m at 1000 m and b = 0.1,
    // the limit is 0.026 plus up to 0.05 by chance. The decision stands until the next draw.
    guns->SetAllGroupsFiring(a < r6 * (0.5 * b + 0.05) * 0.5 + 1.3 * ship->GetPhysRadius() / distance);
    if (distance > std::min(4000.0, range))
        guns->SetAllGroupsFiring(false);
}

double AICmdKill::Evade(Ship* ship, const vector3d& toTarget, const vector3d& forward, const vector3d& relVel,
                        double distance, double now, double& y) {
    if (!(now > m_evadeTimer)) {
        y = m_prop->linearThrusterLevels.y;
        return m_prop->linearThrusterLevels.x;
    }
    // A dodge lasts 1.5 to 5 seconds.
    m_evadeTimer = now + 0.5 * (3 + 7 * Draw());
    double m = toTarget.Dot(forward) < 0.7 ? 1.0 : 0.5;
    m += Draw() - 0.5;
    // Multiplying by the ship's orientation on the right brings the target's heading into the
    // ship's axes, where negative z is ahead.
    const vector3d targetForward =
        -Axes::Column(m_target->GetOrientRelTo(ship->GetFrame()), 2) * ship->GetOrient();
    double x = 0;
    y = 0;
    if (m < 1.6 && targetForward.z < 0) {
        const vector3d v = relVel * ship->GetOrient();
        // The target points the same way as the ship, so follow its sideways motion while that is
        // below 100 m/s. A drift of (30, -40) gives x = 1, y = -1; a faster one gives no sideways
        // thrust.
        if (v.x * v.x + v.y * v.y < 10000) {
            x = v.x > 0 ? 1 : -1;
            y = v.y > 0 ? 1 : -1;
        }
        return x;
    }
    // Distance makes dodging rarer: from 3200 m on this adds at least 1.6, and no case below
    // applies.
    m += distance / 2000;
    // A target that hardly turns is dodged away from the side its nose points to.
    if (m < 1 && m_target->GetAngVelocity().Length() < 0.05) {
        x = targetForward.x < 0 ? 1 : -1;
        y = targetForward.y < 0 ? 1 : -1;
    } else if (m < 1.3) {
        x = Cv::rng.Int32() & 8 ? 1 : -1;
        y = Cv::rng.Int32() & 4 ? 1 : -1;
    } else if (m < 1.6) {
        // Both numbers are drawn before the choice: the first picks the axis, the second the
        // direction.
        const uint32_t u1 = Cv::rng.Int32();
        const uint32_t u2 = Cv::rng.Int32();
        if (u1 & 8)
            x = u2 & 4 ? 1 : -1;
        else
            y = u2 & 4 ? 1 : -1;
    }
    return x;
}

double AICmdKill::KeepRange(const vector3d& toTarget, const vector3d& forward, const vector3d& relVel,
                            const vector3d& targetAccel, double distance, double now) {
    if (!(now > m_rangeTimer))
        return m_prop->linearThrusterLevels.z;
    const double u = toTarget.Dot(forward) < 0.7 ? 1.0 : 0.5;
    m_rangeTimer = now + (4 * Draw() + 1) * u;
    // Gives 0 to 750 m when the nose is well off the target, and 250 to 625 m when it is roughly
    // on it.
    const double desiredRange = 500 + u * (750 * Draw() - 500);
    // From v² = 2·a·s, the speed that can still be braked over the excess distance. At 2500 m with
    // 500 m wanted and a = 10, v2 is 40000 and the speed 200 m/s. Too close, v2 turns negative and
    // Sign makes it a speed for backing off.
    const double v2 =
        (distance - desiredRange) * 2 * (toTarget.Dot(targetAccel) + AI::ReverseThrustAccel(m_prop));
    const double idealSpeed = Sign(v2) * std::sqrt(std::fabs(v2));
    const double needed = relVel.Dot(toTarget) + idealSpeed;
    // The draw comes first, so it is taken whatever the speed. With u = 1 the ship coasts half the
    // time, with u = 0.5 only when the speed needed is under 20 m/s.
    if (Draw() + u > 1.5 || needed * needed < 400)
        return 0;
    // Forward is -z, so closing in takes a negative level.
    return needed > 0 ? -1 : 1;
}
