/*
 * Places an eye on a sphere around the ship and lets that sphere lag behind the ship's turns. The
 * player's input changes only the two angles and the wanted distance; Update turns these into the
 * position and orientation that the base Update hands to the context. The lag lives in m_smoothed,
 * an orientation in root-frame axes that chases the ship's own, so Reset must start it at the
 * ship's current orientation or the view would swing in from elsewhere.
 */
#include "game/views/CameraController.h"

#include "app/CvGlobals.h"
#include "collision/CollisionContact.h"
#include "collision/CollisionSpace.h"
#include "core/Lang.h"
#include "game/views/ViewMath.h"
#include "ship/Ship.h"
#include "world/Frame.h"

#include <algorithm>

ExternalCameraController::ExternalCameraController(RefCountedPtr<CameraContext> context, Ship* ship)
    : MoveableCameraController(std::move(context), ship) {}

std::string ExternalCameraController::GetName() const {
    return Lang::EXTERNAL_VIEW;
}

void ExternalCameraController::Reset() {
    m_dist = m_distTo = 200;
    const Frame* f = Frame::GetFrame(m_ship->GetFrame());
    m_smoothed =
        QuaternionFromMatrix(f ? m_ship->GetInterpOrientRelTo(RootFrame()) : m_ship->GetInterpOrient());
}

void ExternalCameraController::Zoom(float x) {
    const double r = m_ship->GetClipRadius();
    // The step is proportional to the distance: x = 0.1 turns 200 into 300. Only the wanted
    // distance changes here; Update moves the real one.
    m_distTo = std::clamp(m_distTo * (1 + 5 * double(x)), r, r + 1500);
}

void ExternalCameraController::Update() {
    const auto state = m_ship->GetFlightState();
    // On the ground or in a dock the pitch is held between -170 and -5 degrees, so the eye can't
    // swing round to the other side of the ship.
    if (m_ship->IsType(OBJECT_PLAYER) &&
        (state == Ship::FlightState::DOCKED || state == Ship::FlightState::LANDED))
        m_rotX = std::clamp(m_rotX, -2.9670597283903604, -0.08726646259971647);
    const matrix3x3d R = RotY(m_rotY) * RotX(m_rotX);
    const vector3d d = R * vector3d(0, 0, 1);
    const float t = float((m_ship->GetClipRadius() * 0.05 + 2.5) * Cv::frameTime);

    const Frame* frame = Frame::GetFrame(m_ship->GetFrame());
    const matrix3x3d frameOrient = frame ? frame->GetOrientRelTo(RootFrame()) : matrix3x3d::Identity;
    const Quaternionf qF = QuaternionFromMatrix(frameOrient);
    const Quaternionf qS = QuaternionFromMatrix(m_ship->GetInterpOrient());
    // Larger ships are followed faster: radius 50 gives a rate of 5 per second. The cap at 1 makes
    // a very long frame land on the target instead of passing it.
    m_smoothed = NormalizedSlerp(m_smoothed, qF * qS, std::min(t, 1.0f));
    // The lagging orientation seen from the ship's axes. It is the identity once the lag has
    // caught up.
    const matrix3x3d L = Orthonormalize(m_ship->GetInterpOrient().Transpose() *
                                        MatrixFromQuaternion(Conjugate(qF) * m_smoothed));

    double wanted = m_distTo;
    if (m_ship->IsInSpace() && frame && frame->GetCollisionSpace()) {
        const vector3d o = L * (d * m_distTo);
        const vector3d eye = m_ship->GetPosition() + m_ship->GetOrient() * o;
        const vector3d dir = m_ship->GetOrient() * (-o / o.Length());
        CollisionContact c;
        // The ray runs from the wanted eye back to the ship, not from the current eye, so the
        // result doesn't depend on how far the camera has already moved in. With a wanted distance
        // of 200 and an accepted hit at 80, the eye aims for 119.9. m_distTo stays as it is, so
        // the eye moves out again when the way is clear.
        frame->GetCollisionSpace()->TraceRay(eye, dir, m_distTo, &c, m_ship->GetGeom());
        if (c.userData1 && c.normal.Dot(dir) > 0)
            wanted = m_distTo - (c.dist + 0.1);
    }
    ApproachValue(m_dist, std::min(wanted, m_distTo), Cv::frameTime, 10.0, 1.0);
    // An obstacle close to the ship can ask for less than the clip radius, even for a negative
    // distance; this floor keeps the eye outside the ship.
    m_dist = std::max(m_dist, m_ship->GetClipRadius());
    m_pos = L * (d * m_dist);
    m_orient = L * R;
    CameraController::Update();
}

void ExternalCameraController::SaveToJson(nlohmann::json& obj) {
    obj["external"] = {{"rot_x", m_rotX}, {"rot_y", m_rotY}, {"dist", m_dist}};
}

void ExternalCameraController::LoadFromJson(const nlohmann::json& obj) {
    const nlohmann::json& o = Section(obj, "external");
    m_rotX = o.value("rot_x", 0.0);
    m_rotY = o.value("rot_y", 0.0);
    m_dist = m_distTo = o.value("dist", 200.0);
}
