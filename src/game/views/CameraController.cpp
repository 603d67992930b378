#include "game/views/CameraController.h"

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"
#include "ship/Ship.h"
#include "world/Space.h"
#include "world/WorldGame.h"

#include <cmath>

CameraController::CameraController(RefCountedPtr<CameraContext> context, Ship* ship)
    : m_context(std::move(context)), m_ship(ship) {}

void CameraController::Reset() {
    m_pos = vector3d(0.0);
    m_orient = matrix3x3d::Identity;
}

void CameraController::Update() {
    m_context->SetCameraFrame(m_ship->GetFrame());
    if (GetType() == FLYBY) {
        m_context->SetCameraPos(m_pos);
        m_context->SetCameraOrient(m_orient);
        return;
    }
    const matrix3x3d& o = m_ship->GetInterpOrient();
    m_context->SetCameraOrient(o * m_orient);
    m_context->SetCameraPos(o * m_pos + m_ship->GetInterpPosition());
}

FrameId CameraController::RootFrame() {
    const Space* space = World::CurrentSpace();
    return space ? space->GetRootFrame() : FrameId(0);
}

const nlohmann::json& CameraController::Section(const nlohmann::json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_object())
        throw SavedGameCorruptException();
    return *it;
}

matrix3x3d CameraController::ReadOrient(const nlohmann::json& value) {
    matrix3x3d m;
    JsonToMatrix(&m, value);
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!std::isfinite(det) || std::abs(det) < 1e-6)
        return matrix3x3d::Identity;
    return m;
}
