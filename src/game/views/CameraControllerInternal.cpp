/*
 * Looks out of the ship from one of six mounts and adds a turning head and a zoom. Reset reads the
 * mounts from the model's tags into two tables, SetMode picks an entry, and Update combines that
 * entry with the head angles and writes the field of view to the context. Input goes to wanted
 * values first: Update brings the head angles up to theirs, ZoomEventUpdate does so for the zoom.
 */
#include "game/views/CameraController.h"

#include "core/Lang.h"
#include "game/views/ViewMath.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "ship/Ship.h"

#include "app/CvGlobals.h"

#include <algorithm>
#include <cmath>

namespace {
// The mode must be within 0..5, as the table is read unchecked; SetMode rejects other values
// before it calls this.
const char* ModeName(int mode) {
    static const char* const names[6] = {Lang::CAMERA_FRONT_VIEW, Lang::CAMERA_REAR_VIEW,
                                         Lang::CAMERA_LEFT_VIEW,  Lang::CAMERA_RIGHT_VIEW,
                                         Lang::CAMERA_TOP_VIEW,   Lang::CAMERA_BOTTOM_VIEW};
    return names[mode];
}

matrix4x4d ToDouble(const matrix4x4f& m) {
    return matrix4x4d::FromMatrix4x4(m);
}

matrix3x3d RotationOf(const matrix4x4d& m) {
    matrix3x3d r;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            r[3 * row + col] = m[4 * col + row];
    return r;
}

matrix4x4d TurnY(const matrix4x4d& m, double angle) {
    // Multiplying from the right turns about the matrix's own y axis and leaves its translation
    // alone, so a tag turned this way keeps its place.
    return m * ToMatrix4x4(RotY(angle), vector3d(0.0));
}
} // namespace

// The field of view is read through m_context because the context argument has already been moved
// into the base class by then.
InternalCameraController::InternalCameraController(RefCountedPtr<CameraContext> context, Ship* ship)
    : MoveableCameraController(std::move(context), ship), m_baseFov(m_context->GetFieldOfView()) {
    Reset();
}

void InternalCameraController::Reset() {
    CameraController::Reset();
    SceneGraph::Model* model = m_ship ? m_ship->GetModel() : nullptr;
    // Without a model the identity stays in use for all six modes: the positions are the origin
    // and the orientations are just the extra turns, such as 90 degrees about y for the left view.
    matrix4x4d F = matrix4x4d::Identity;
    if (model)
        if (SceneGraph::Tag* tag = model->FindTagByName("tag_camera"))
            F = TurnY(ToDouble(tag->GetGlobalTransform()), M_PI);
    struct ModeTag {
        const char* tag;
        matrix3x3d extra;
    };
    const ModeTag modes[6] = {
        {"tag_camera_front", matrix3x3d::Identity}, {"tag_camera_rear", RotY(M_PI)},
        {"tag_camera_left", RotY(M_PI / 2)},        {"tag_camera_right", RotY(-M_PI / 2)},
        {"tag_camera_top", RotX(M_PI / 2)},         {"tag_camera_bottom", RotX(-M_PI / 2)},
    };
    for (int i = 0; i < 6; i++) {
        matrix3x3d extra = modes[i].extra;
        if (model)
            if (SceneGraph::Tag* tag = model->FindTagByName(modes[i].tag)) {
                F = TurnY(ToDouble(tag->GetGlobalTransform()), M_PI);
                // A mode's own tag already gives its direction, so the extra turn is dropped.
                extra = matrix3x3d::Identity;
            }
        m_modePos[i] = F.GetTranslate();
        m_modeOrient[i] = extra * RotationOf(F);
    }
    // Selecting the current mode again copies its new position into m_pos; it also centres the
    // head.
    SetMode(m_mode);
}

void InternalCameraController::SetMode(int mode) {
    if (mode < 0 || mode > 5)
        return;
    m_mode = mode;
    m_pos = m_modePos[mode];
    m_name = ModeName(mode);
    // Clearing the wanted and the current angles together makes the new view start straight ahead,
    // with no swing from the old one.
    m_rotX = m_rotY = m_rotXWanted = m_rotYWanted = 0;
}

void InternalCameraController::SetRotationAngles(const vector3f& v) {
    // A head turned past half a turn is the same head turned the other way.
    auto wrap = [](float a) { return std::isfinite(a) ? std::clamp(a, float(-M_PI), float(M_PI)) : 0.0f; };
    m_rotXWanted = wrap(v.x);
    m_rotYWanted = wrap(v.y);
}

void InternalCameraController::Zoom(float x) {
    // 1 is the full field of view and 0.4 the narrowest: from 1, x = -0.1 gives 0.8.
    m_zoomTarget = std::clamp(m_zoomTarget + 2 * x * m_zoomTarget, 0.4f, 1.0f);
}

void InternalCameraController::ZoomEventUpdate(float frameTime) {
    ApproachValue(m_zoom, m_zoomTarget, frameTime, 10.0f, 0.1f);
}

void InternalCameraController::ApplyZoom() {
    m_context->SetFieldOfView(m_baseFov);
}

void InternalCameraController::Update() {
    if (m_smoothing) {
        ApproachValue(m_rotX, m_rotXWanted, Cv::frameTime, 13.0f, 1.0f);
        ApproachValue(m_rotY, m_rotYWanted, Cv::frameTime, 13.0f, 1.0f);
    } else {
        m_rotX = m_rotXWanted;
        m_rotY = m_rotYWanted;
    }
    m_headRot = RotY(m_rotY) * RotX(m_rotX);
    // The head turn is on the right, so pitch and yaw are about the axes of the chosen view and
    // not those of the ship.
    m_orient = m_modeOrient[m_mode] * m_headRot;
    // Computed from the stored base value each time, so the zoom doesn't multiply up from frame to
    // frame.
    m_context->SetFieldOfView(m_zoom * m_baseFov);
    CameraController::Update();
}

void InternalCameraController::SaveToJson(nlohmann::json& obj) {
    nlohmann::json o = nlohmann::json::object();
    o["mode"] = m_mode;
    o["rotX"] = double(m_rotXWanted);
    o["rotY"] = double(m_rotYWanted);
    obj["internal"] = o;
}

void InternalCameraController::LoadFromJson(const nlohmann::json& obj) {
    const nlohmann::json& o = Section(obj, "internal");
    // Must come before the angles are read, because SetMode sets them to zero.
    SetMode(o.value("mode", 0));
    m_rotX = m_rotXWanted = o.value("rotX", 0.0f);
    m_rotY = m_rotYWanted = o.value("rotY", 0.0f);
}
