// The world view's screen projections, the combat-target and weapon
// indicators, and the player's heading, pitch and roll.

#include "game/views/WorldView.h"

#include "app/CvGlobals.h"
#include "game/Game.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/ShipViewController.h"
#include "game/views/ViewMath.h"
#include "graphics/Graphics.h"
#include "ship/GunManager.h"
#include "ship/Player.h"
#include "world/Frame.h"

#include <cmath>

namespace {
// Camera-space depths closer to the eye's plane than this count as behind.
constexpr double kEyePlane = 1e-6;

} // namespace

// The normalised y grows upwards and is flipped for the screen: in a 1600x900 window (0.5, 0.75)
// becomes (800, 225). Without sideFlag z is near / depth; where depth is near / distance, as
// InfinitePerspective gives, that is the distance ahead. With sideFlag z is only a side: -1 in
// front of the eye, 1 on its plane or behind, since the camera looks along -z.
vector3d WorldView::ProjectToScreenSpace(const vector3d& p, bool sideFlag) const {
    const CameraContext& c = *m_cameraContext;
    const vector3f n = Graphics::ProjectNormalized(vector3f(p), c.GetProjectionMatrix());
    vector3d out(double(n.x) * c.GetWidth(), c.GetHeight() - double(n.y) * c.GetHeight(), c.GetZNear() / n.z);
    if (sideFlag)
        out.z = p.z < 0 ? -1.0 : 1.0;
    return out;
}

// The transpose of a rotation is its inverse, so this turns the direction into camera axes. The
// camera position is left out because a direction has none.
vector3d WorldView::RelSpaceToScreenSpace(const vector3d& direction) const {
    return ProjectToScreenSpace(m_cameraContext->GetCameraOrient().Transpose() * direction, false);
}

vector3d WorldView::WorldSpaceToScreenSpace(const vector3d& position) const {
    const CameraContext& c = *m_cameraContext;
    return ProjectToScreenSpace(c.GetCameraOrient().Transpose() * (position - c.GetCameraPos()), true);
}

// The zero vector means there is no screen position: the player's own ship seen from inside, or a
// frame that no longer resolves. Its z of 0 tells it apart from a projected point, whose z is -1
// or 1.
vector3d WorldView::GetProjectedScreenPos(const Body* body) const {
    if (body == Cv::player && !m_shipViewController->IsExteriorView())
        return vector3d(0.0);
    const FrameId frame = m_cameraContext->GetCameraFrame();
    if (!Frame::GetFrame(frame) || !Frame::GetFrame(body->GetFrame()))
        return vector3d(0.0);
    return WorldSpaceToScreenSpace(body->GetInterpPositionRelTo(frame));
}

vector3d WorldView::GetTargetIndicatorScreenPosition(const Body* body) const {
    if (body == Cv::player && !m_shipViewController->IsExteriorView())
        return vector3d(0.0);
    const FrameId frame = m_cameraContext->GetCameraFrame();
    if (!Frame::GetFrame(frame) || !Frame::GetFrame(body->GetFrame()))
        return vector3d(0.0);
    // The indicator offset is given in the body's own axes, so it is turned by the body's
    // orientation before being added to its position.
    const vector3d pos = body->GetInterpPositionRelTo(frame) +
                         body->GetInterpOrientRelTo(frame) * body->GetTargetIndicatorPosition();
    return WorldSpaceToScreenSpace(pos);
}

void WorldView::UpdateProjectedObjects() {
    const FrameId camFrame = m_cameraContext->GetTempFrame();
    Player* player = Cv::CurrentPlayer();
    Body* target = player ? player->GetCombatTarget() : nullptr;
    // A default Indicator is hidden, so nothing stale is drawn once the target or a frame is gone.
    if (!target || !camFrame.valid() || !Frame::GetFrame(target->GetFrame())) {
        m_combatTargetIndicator = Indicator();
        m_weaponIndicator = Indicator();
        return;
    }
    // R turns vectors from the ship's axes into the camera's: the ship's orientation, then the
    // inverse of the camera frame's.
    const matrix3x3d R = Frame::GetFrame(camFrame)->GetInterpOrient().Transpose() * player->GetInterpOrient();
    UpdateIndicator(m_combatTargetIndicator, target->GetInterpPositionRelTo(camFrame));

    // Internal camera modes 0 and 1 show the gun group of the same number. Other modes and outside
    // cameras leave -1, hence no weapon mark.
    int group = -1;
    if (m_shipViewController->GetCamType() == CameraController::INTERNAL) {
        const int mode = m_shipViewController->GetInternal()->GetMode();
        if (mode == 0 || mode == 1)
            group = mode;
    }
    // The ship's own gun manager: a ship without one has no weapon point.
    const GunManager* guns = player->GetGuns();
    // The test for a negative group must come before the conversions to unsigned, which would turn
    // -1 into a huge index.
    if (guns && group >= 0 && size_t(group) < guns->GetGroups().size() &&
        guns->GetGroupTarget(uint32_t(group))) {
        // The weapon mark is kept only when it and the target are both on screen; otherwise
        // control falls through to the reset below.
        UpdateIndicator(m_weaponIndicator, R * guns->GetGroupPosition(uint32_t(group)));
        if (m_combatTargetIndicator.side == INDICATOR_ONSCREEN &&
            m_weaponIndicator.side == INDICATOR_ONSCREEN)
            return;
    }
    m_weaponIndicator = Indicator();
}

void WorldView::UpdateIndicator(Indicator& indicator, const vector3d& p) const {
    const float w = m_cameraContext->GetWidth(), h = m_cameraContext->GetHeight();
    // The limit is on the squared length, so this catches points within 0.001 of the eye, which
    // have no usable direction. They count as centred, and realpos keeps its earlier value.
    if (p.LengthSqr() < 1e-6) {
        indicator.side = INDICATOR_ONSCREEN;
        indicator.pos = vector3f(w / 2, h / 2, 0);
        return;
    }
    float sx, sy;
    if (std::abs(p.z) < kEyePlane) {
        // On the eye's plane the projection is infinite: take the direction.
        sx = float(w / 2 + p.x * 1e6);
        sy = float(h / 2 - p.y * 1e6);
    } else {
        const vector3f n = Graphics::ProjectNormalized(vector3f(p), m_cameraContext->GetProjectionMatrix());
        sx = n.x * w;
        sy = h - n.y * h;
    }
    indicator.realpos = vector3f(std::trunc(sx), std::trunc(sy), 0);
    // The visible area leaves 10 pixels at the left, right and top and 90 at the bottom: x from 10
    // to 1590 and y from 10 to 810 in a 1600x900 window. The test on z is needed because a point
    // behind the eye projects mirrored through the centre and could land inside.
    if (p.z < -kEyePlane && sx >= 10 && sx < w - 10 && sy >= 10 && sy < h - 90) {
        indicator.side = INDICATOR_ONSCREEN;
        indicator.pos = indicator.realpos;
        return;
    }
    // Off screen, the mark goes where the line from the centre through the projected point meets
    // the margin. In 1600x900 a point ahead at (2400, 650) has dx 1600 and dy 200, so yAt(1590) =
    // 450 + 200 * 790 / 1600 = 548.75 and the mark sits on the right edge at that height.
    const float cx = w / 2, cy = h / 2;
    const float dx = sx - cx, dy = sy - cy;
    // Used when no edge below matches, as for a point straight behind the eye.
    indicator.side = INDICATOR_TOP;
    indicator.pos = vector3f(cx, 10, 0);
    // NAN fails every comparison, so a vertical line never picks the left or right edge, nor a
    // horizontal one the top or bottom.
    auto yAt = [&](float x) { return dx != 0 ? cy + dy * (x - cx) / dx : NAN; };
    auto xAt = [&](float y) { return dy != 0 ? cx + dx * (y - cy) / dy : NAN; };
    // Sides are chosen by the signs of the camera-space point, not of dx and dy, which are both
    // reversed behind the eye. The line itself is the same either way.
    if (p.x < -0.001 && yAt(10) >= 10 && yAt(10) < h - 90) {
        indicator.side = INDICATOR_LEFT;
        indicator.pos = vector3f(10, yAt(10), 0);
    } else if (p.x > 0.001 && yAt(w - 10) >= 10 && yAt(w - 10) < h - 90) {
        indicator.side = INDICATOR_RIGHT;
        indicator.pos = vector3f(w - 10, yAt(w - 10), 0);
    }
    if (p.y < -0.001 && xAt(h - 90) >= 10 && xAt(h - 90) < w - 10) {
        indicator.side = INDICATOR_BOTTOM;
        indicator.pos = vector3f(xAt(h - 90), h - 90, 0);
    } else if (p.y > 0.001 && xAt(10) >= 10 && xAt(10) < w - 10) {
        indicator.side = INDICATOR_TOP;
        indicator.pos = vector3f(xAt(10), 10, 0);
    }
}

void WorldView::DrawCombatTargetIndicator(const Indicator& t, const Indicator& o, Color4ub colour) {
    if (t.side == INDICATOR_HIDDEN || !m_indicatorMaterial || !Cv::renderer)
        return;
    std::vector<vector3f> lines;
    if (t.side == INDICATOR_ONSCREEN) {
        // d points from the target to the weapon mark. The x axis stands in when there is no such
        // mark or the two coincide, which would divide by zero.
        vector3f d(1, 0, 0);
        const vector3f to = o.pos - t.pos;
        if (o.side == INDICATOR_ONSCREEN && to.Length() >= 0.001f)
            d = to / to.Length();
        const vector3f n(-d.y, d.x, 0);
        // Four strokes from 10 to 20 pixels out, leaving the middle of the target open.
        for (const vector3f& a : {d, -d, n, -n}) {
            lines.push_back(t.pos + a * 10.0f);
            lines.push_back(t.pos + a * 20.0f);
        }
        if (o.side == INDICATOR_ONSCREEN) {
            // A cross around the weapon mark and a line joining the two. With the target at (400,
            // 300) and the weapon at (500, 300) the line runs from x 420 to x 490.
            lines.insert(lines.end(), {o.pos - d * 10.0f, o.pos + d * 10.0f, o.pos + n * 10.0f,
                                       o.pos - n * 10.0f, t.pos + d * 20.0f, o.pos - d * 10.0f});
        }
    } else {
        // For a target off screen, an 8 pixel tick from the margin towards the centre.
        const vector3f centre(m_cameraContext->GetWidth() / 2, m_cameraContext->GetHeight() / 2, 0);
        const vector3f towards = centre - t.pos;
        const float len = towards.Length();
        const vector3f d = len > 0 ? towards / len : vector3f(0, 1, 0);
        lines.push_back(t.pos);
        lines.push_back(t.pos + d * 8.0f);
    }
    m_indicatorLines.SetData(uint32_t(lines.size()), lines.data(), colour);
    m_indicatorLines.Draw(Cv::renderer, m_indicatorMaterial.Get());
}

vector3d WorldView::CalculateHeadingPitchRoll(int reference) const {
    Ship* player = Cv::player;
    const Frame* frame = player ? Frame::GetFrame(player->GetFrame()) : nullptr;
    if (!frame)
        return vector3d(0.0);
    FrameId F = frame->GetId();
    // Reference 1 moves to the frame's first child if it has a rotating frame, and reference 2
    // from a rotating frame to its parent. In other cases the player's own frame serves.
    if (reference == 1 && frame->HasRotFrame() && !frame->GetChildren().empty())
        F = frame->GetChildren().front();
    else if (reference == 2 && frame->IsRotFrame())
        F = frame->GetParent();
    const vector3d up = player->GetPositionRelTo(F).Normalized();
    const matrix3x3d orient = player->GetOrientRelTo(F);
    // North is the y axis with its part along up removed, so it lies in the horizontal plane; it
    // vanishes over the poles.
    const vector3d north = (vector3d(0, 1, 0) - up * up.y).Normalized();
    const vector3d forward = -Column(orient, 2);
    const double pitch = std::asin(forward.Dot(up));
    const vector3d f = (forward - up * forward.Dot(up)).Normalized();
    // north x up points east, so heading is 0 at north and pi/2 at east. Negative angles are
    // shifted into the range up to 2 pi.
    double heading = std::atan2(north.Cross(up).Dot(f), f.Dot(north));
    if (heading < 0)
        heading += 2 * M_PI;
    const vector3d x = Column(orient, 0);
    // up x forward points left. In level flight its dot product with the ship's x axis is -1, and
    // acos gives pi, hence roll 0. With x pointing straight down the result is -pi/2, with x
    // straight up +pi/2.
    double roll = std::acos(up.Cross(forward).Normalized().Dot(x)) - M_PI;
    if (x.Dot(up) >= 0)
        roll = -roll;
    // Rounding can push an argument of asin or acos just past 1 in size, which gives NaN; such a
    // component is returned as 0.
    auto finite = [](double v) { return std::isnan(v) ? 0.0 : v; };
    return vector3d(finite(roll), finite(pitch), finite(heading));
}
