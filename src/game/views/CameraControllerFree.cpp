// The sidereal and fly-by cameras: eyes whose turn the player sets freely.

#include "game/views/CameraController.h"

#include "core/JsonForms.h"
#include "core/Lang.h"
#include "game/views/ViewMath.h"
#include "ship/Ship.h"

#include <algorithm>
#include <cmath>

namespace {
// The axis is one of the matrix's own columns, so the turn is about the camera's current axis and
// not a fixed one. Rounding errors build up over many turns, which is why both Update methods
// orthonormalize the matrix before using it.
void TurnAbout(matrix3x3d& m, double angle, int column) {
    m = matrix3x3d::Rotate(angle, Column(m, column)) * m;
}

// Zooms in as well, for negative x: from 200, x = 0.1 gives 300 and x = -0.1 gives 100. At x =
// -0.2 or below the product is zero or negative and the minimum takes over. There is no upper
// limit.
void ZoomOut(double& wanted, float x, double minimum) {
    wanted = std::max(wanted * (1 + 5 * double(x)), minimum);
}

void FollowZoom(double& dist, double wanted, float frameTime, double minimum) {
    // The last argument shrinks with distance (0.25 at 200), and the tiny floor keeps a wanted
    // distance of zero from dividing by zero.
    ApproachValue(dist, wanted, frameTime, 4.0, 50.0 / std::max(wanted, 0.0000001));
    // A loaded distance isn't checked against the ship's size, so the minimum is applied to the
    // result here too.
    dist = std::max(dist, minimum);
}

// A missing key, a value of another type (such as null) or a number that isn't finite gives the
// fallback, so a damaged entry can't put NaN into the camera.
double ReadSavedNumber(const nlohmann::json& o, const char* key, double fallback) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number() && std::isfinite(it->get<double>()) ? it->get<double>()
                                                                                : fallback;
}
} // namespace

SiderealCameraController::SiderealCameraController(RefCountedPtr<CameraContext> context, Ship* ship)
    : MoveableCameraController(std::move(context), ship) {}

std::string SiderealCameraController::GetName() const {
    return Lang::SIDEREAL_VIEW;
}

void SiderealCameraController::Reset() {
    m_dist = m_distTo = 200;
}

void SiderealCameraController::Update() {
    m_sidOrient = Orthonormalize(m_sidOrient);
    const matrix3x3d M = m_ship->GetInterpOrientRelTo(RootFrame());
    // Transposing the ship's rotation inverts it and brings root-frame directions into the ship's
    // axes. The ship's own turning cancels out this way, and the view stays still against the root
    // frame. Were both orientations equal, the eye would sit at (0, 0, m_dist) with the identity
    // as its orientation.
    m_pos = M.Transpose() * (Column(m_sidOrient, 2) * m_dist);
    m_orient = M.Transpose() * m_sidOrient;
    CameraController::Update();
}

void SiderealCameraController::RollCamera(float x) {
    TurnAbout(m_sidOrient, x * M_PI / 4, 2);
}
void SiderealCameraController::RotateCameraX(float x) {
    TurnAbout(m_sidOrient, x * M_PI / 4, 0);
}
void SiderealCameraController::RotateCameraY(float y) {
    TurnAbout(m_sidOrient, y * M_PI / 4, 1);
}

// Starting from the identity makes the angles absolute. They count in eighths of a full turn, so 2
// means 90 degrees. The order matters, because each turn is about an axis the earlier ones have
// already moved.
void SiderealCameraController::SetRotationAngles(const vector3f& v) {
    m_sidOrient = matrix3x3d::Identity;
    RotateCameraY(v.y);
    RotateCameraX(v.x);
    RollCamera(v.z);
}

void SiderealCameraController::Zoom(float x) {
    ZoomOut(m_distTo, x, m_ship->GetClipRadius());
}

void SiderealCameraController::ZoomEventUpdate(float frameTime) {
    FollowZoom(m_dist, m_distTo, frameTime, m_ship->GetClipRadius());
}

void SiderealCameraController::SaveToJson(nlohmann::json& obj) {
    nlohmann::json o = nlohmann::json::object();
    MatrixToJson(o["sid_orient"], m_sidOrient);
    o["dist"] = m_dist;
    obj["sidereal"] = o;
}

void SiderealCameraController::LoadFromJson(const nlohmann::json& obj) {
    const nlohmann::json& o = Section(obj, "sidereal");
    m_sidOrient = ReadOrient(o.value("sid_orient", nlohmann::json()));
    m_dist = m_distTo = ReadSavedNumber(o, "dist", 200);
}

FlyByCameraController::FlyByCameraController(RefCountedPtr<CameraContext> context, Ship* ship)
    : MoveableCameraController(std::move(context), ship) {}

std::string FlyByCameraController::GetName() const {
    return Lang::FLYBY_VIEW;
}

void FlyByCameraController::Reset() {
    m_dist = m_distTo = 500;
    // The zero position is a signal: the next Update sees it and anchors the camera at the ship's
    // position at that time.
    m_pos = vector3d(0.0);
}

void FlyByCameraController::Update() {
    const vector3d P = m_ship->GetInterpPosition();
    // The anchor is a point in the ship's frame, so its coordinates mean nothing after a change of
    // frame and it is taken again. Between such changes it stays put while the ship flies away
    // from it.
    if (m_pos == vector3d(0.0) || m_ship->GetFrame() != m_anchorFrame) {
        m_anchor = P;
        m_anchorFrame = m_ship->GetFrame();
    }
    m_flybyOrient = Orthonormalize(m_flybyOrient);
    m_pos = m_anchor + Column(m_flybyOrient, 2) * m_dist;
    // Points from the ship to the eye, because the camera looks along its negative z axis.
    const vector3d look = (m_pos - P).Normalized();
    // Looking straight up or down, (0, 1, 0) gives no sideways axis.
    vector3d up(0, 1, 0);
    if (std::abs(look.Dot(up)) > 0.999999)
        up = vector3d(0, 0, 1);
    // Builds a right-handed basis around the line of sight: look = (0, 0, 1) gives x = (1, 0, 0)
    // and y = (0, 1, 0), the identity.
    const vector3d x = up.Cross(look).Normalized();
    const vector3d y = look.Cross(x).Normalized();
    m_orient = matrix3x3d::Rotate(double(m_roll), look) * FromColumns(x, y, look);
    CameraController::Update();
}

void FlyByCameraController::RollCamera(float x) {
    // The roll is kept as an angle of its own because Update uses only column 2 of m_flybyOrient
    // and rebuilds the other axes; a roll put into that matrix would not show.
    m_roll += float(x * M_PI / 4);
}
void FlyByCameraController::RotateCameraX(float x) {
    // Moves the eye around the anchor. The view direction follows by itself, as Update aims at the
    // ship again.
    TurnAbout(m_flybyOrient, x * M_PI / 4, 0);
}
void FlyByCameraController::RotateCameraY(float y) {
    TurnAbout(m_flybyOrient, y * M_PI / 4, 1);
}

void FlyByCameraController::Zoom(float x) {
    ZoomOut(m_distTo, x, m_ship->GetClipRadius());
}

void FlyByCameraController::ZoomEventUpdate(float frameTime) {
    FollowZoom(m_dist, m_distTo, frameTime, m_ship->GetClipRadius());
}

void FlyByCameraController::SaveToJson(nlohmann::json& obj) {
    nlohmann::json o = nlohmann::json::object();
    o["roll"] = double(m_roll);
    o["dist"] = m_dist;
    MatrixToJson(o["flyby_orient"], m_flybyOrient);
    obj["flyby"] = o;
}

void FlyByCameraController::LoadFromJson(const nlohmann::json& obj) {
    const nlohmann::json& o = Section(obj, "flyby");
    m_roll = float(ReadSavedNumber(o, "roll", 0));
    m_dist = m_distTo = ReadSavedNumber(o, "dist", 500);
    m_flybyOrient = ReadOrient(o.value("flyby_orient", nlohmann::json()));
}
