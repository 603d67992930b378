/*
 * Makes the cockpit trail the ship's motion and draws the result. OnActivated seeds the remembered
 * axes and speed; each Update then compares them with the ship's present ones, rebuilds
 * m_transform from the camera angles plus the remaining lag, and has UpdateOffset move m_translate
 * along z. RenderCockpit draws with whatever the last Update left in those two.
 */
#include "ship/ShipCockpit.h"

#include <algorithm>
#include <cmath>

#include "core/GameClock.h"
#include "graphics/Renderer.h"
#include "scenegraph/Model.h"
#include "ship/Axes.h"
#include "ship/Player.h"
#include "ship/PlayerGame.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"

namespace {

constexpr double MaxLagAngle = 0.1308997; // 7.5 degrees

// The signed angle between the lagging axis projected into the plane normal
// to `keep` and the ship's axis `to`; 0 when they meet.
bool ProjectedAngle(const vector3d& lagging, const vector3d& keep, const vector3d& to, double& angle) {
    // Removing the part along `keep` leaves only the turn about that axis.
    const vector3d p = (lagging - keep * keep.Dot(lagging)).Normalized();
    const float c = float(p.Dot(to));
    // Written as a negation so that NaN is refused along with 1 and above. On false, `angle` is
    // left unset and the caller must not use it.
    if (!(c < 1.0f))
        return false;
    // acos gives 0 to pi only; the callers choose the sign from the side the rotation axis points
    // to.
    angle = std::acos(c);
    return true;
}

} // namespace

ShipCockpit::ShipCockpit(const std::string& modelName, Player* ship) : m_ship(ship) {
    SetModel(modelName.c_str());
    SetColliding(false);
}

void ShipCockpit::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                         const matrix4x4d& viewTransform) {
    const PlayerGame& game = PlayerGame::Get();
    game.PrepareLighting(camera, this);
    RenderModel(renderer, camera, viewCoords, viewTransform);
    game.RestoreLighting(camera);
}

void ShipCockpit::RenderCockpit(Graphics::Renderer* renderer, const Camera* camera, FrameId frame) {
    // Without this, depth left by the scene could hide parts of the cockpit.
    renderer->ClearDepthBuffer();
    SetFrame(frame);
    Render(renderer, camera, m_translate, m_transform);
    // The cockpit belongs to no frame outside the draw.
    SetFrame(FrameId::Invalid);
}

void ShipCockpit::OnActivated(const Player* ship) {
    const matrix3x3d& o = ship->GetOrient();
    m_cockpitDir = Axes::Column(o, 2).Normalized();
    m_cockpitUp = Axes::Column(o, 1).Normalized();
    m_shipDir = m_cockpitDir;
    m_shipUp = m_cockpitUp;
    // Seeding the speed keeps the first step from reading the whole present speed as acceleration.
    // The minus is there because column 2 points backwards.
    m_lastForwardSpeed = float(-m_cockpitDir.Dot(ship->GetVelocity()));
}

void ShipCockpit::UpdateOffset(float s, float dt) {
    // Speed change per second in whole multiples of 9.8, rounded down: 100 to 103 in 0.02 s is
    // 150, or 15 g, which passes the 14 g threshold below and sets the target to -0.075.
    float g = std::floor((std::fabs(s) - m_lastForwardSpeed) / dt / 9.8f);
    g = std::clamp(g, -10000.0f, 10000.0f);
    // Extreme speeds and sudden jumps count as no acceleration: going from 0 to 150 g in one step
    // gives 0.
    if (std::fabs(s) > 500000.0f || std::fabs(g - m_lastGForce) > 100.0f)
        g = 0;
    // Having reached the previous target, the easing starts over, ready for the next shift.
    if (std::fabs(float(m_translate.z) - m_lastOffsetTarget) < 0.001f)
        m_offsetInterp = 0;
    const float target = g > 14.0f ? -0.075f : g < -14.0f ? 0.075f : 0.0f;
    m_offsetInterp += dt * 0.5f;
    float start = float(m_translate.z);
    if (m_offsetInterp > 1.0f) {
        m_offsetInterp = 1.0f;
        start = target;
    }
    m_lastGForce = g;
    m_lastForwardSpeed = s;
    m_lastOffsetTarget = target;
    // The start is the present offset, not where the shift began, so each step covers the square
    // of m_offsetInterp of the distance still left: at 0.5, a quarter of it.
    m_translate.z = start + (target - start) * m_offsetInterp * m_offsetInterp;
}

void ShipCockpit::Update(const Player* ship, float dt) {
    const PlayerGame& game = PlayerGame::Get();
    if (game.IsExteriorView())
        return;
    double rotX = 0, rotY = 0;
    game.InternalCameraRots(rotX, rotY);
    // Rebuilt from the camera angles each step, so sway never piles up here; the lag carries over
    // in m_cockpitDir and m_cockpitUp.
    m_transform = matrix4x4d::Identity;
    m_transform.RotateX(rotX);
    m_transform.RotateY(rotY);

    const matrix3x3d& o = ship->GetOrient();
    const vector3d D = Axes::Column(o, 2).Normalized();
    const vector3d U = Axes::Column(o, 1).Normalized();
    const vector3d R = Axes::Column(o, 0).Normalized();
    // Any turn since the last step restarts the easing, so the cockpit settles only once the ship
    // holds its heading.
    if (D.Dot(m_shipDir) < 1) {
        m_rotInterp = 0;
        m_shipDir = D;
    }
    // Paused, there is no acceleration to feel (and no step to divide by).
    if (dt > 0)
        UpdateOffset(float(-D.Dot(ship->GetVelocity())), dt);

    const vector3d a1 = Axes::UnitOrZero(D.Cross(m_cockpitDir));
    const float cosA = float(D.Dot(m_cockpitDir));
    // Rounding can push the cosine past 1, where acos gives NaN; the result is used only under the
    // cosA < 1 test below.
    const double angA = std::acos(cosA);
    // m_rotInterp is shared, so a change in either axis restarts the easing of both.
    if (U.Dot(m_shipUp) < 1) {
        m_rotInterp = 0;
        m_shipUp = U;
    }
    const vector3d a2 = Axes::UnitOrZero(U.Cross(m_cockpitUp));
    const float cosB = float(m_cockpitUp.Dot(U));
    const double angB = std::acos(cosB);

    if (cosA < 1.0f || cosB < 1.0f) {
        // Rises by 5 a second, reaching 1 after 0.2 s without a turn.
        const float K = std::min(m_rotInterp + dt * 5.0f, 1.0f);
        m_rotInterp = K;
        // A half turn leaves no axis to sway about: that sway is skipped.
        if (cosA < 1.0f && a1.LengthSqr() > 0) {
            const double a = std::min(angA, MaxLagAngle);
            m_cockpitDir = D;
            // Equals a * (1 - K) squared. At a 0.02 s step K is 0.1, and 7.5 degrees becomes
            // 6.075; the next step starts from that and, with K at 0.2, leaves 3.888. At K = 1 no
            // lag remains.
            const double lag = a + K * a * (K - 2);
            if (lag >= 0) {
                m_cockpitDir.ArbRotate(a1, lag);
                double angle;
                // Splits the lag into a turn about the ship's right axis and one about its up
                // axis.
                if (ProjectedAngle(m_cockpitDir, R, D, angle))
                    m_transform.RotateX(a1.Dot(R) < 0 ? angle : -angle);
                if (ProjectedAngle(m_cockpitDir, U, D, angle))
                    m_transform.RotateY(a1.Dot(U) < 0 ? angle : -angle);
            }
        }
        if (cosB < 1.0f && a2.LengthSqr() > 0) {
            const double b = std::min(angB, MaxLagAngle);
            m_cockpitUp = U;
            const double lag = b + K * b * (K - 2);
            if (lag >= 0) {
                m_cockpitUp.ArbRotate(a2, lag);
                double angle;
                // Only the roll about D is taken from the up vector, as the turns about the other
                // axes were applied above.
                if (ProjectedAngle(m_cockpitUp, D, U, angle)) {
                    const double g = a2.Dot(D) < 0 ? angle : -angle;
                    const double c = std::cos(float(g)), s = std::sin(float(g));
                    matrix4x4d rz = matrix4x4d::Identity;
                    rz[0] = c, rz[5] = c, rz[1] = -s, rz[4] = s;
                    m_transform = m_transform * rz;
                }
            }
        }
    } else {
        m_rotInterp = 0;
    }

    SceneGraph::Model* model = GetModel();
    const Propulsion* propulsion = ship->GetPropulsion();
    if (model && propulsion) {
        const vector3d& lin = propulsion->linearThrusterLevels;
        const vector3d& ang = propulsion->angularThrusterLevels;
        model->SetThrust(vector3f(lin), vector3f(-ang));
        model->GetRenderData().time = GameClock::Now();
    }
}
