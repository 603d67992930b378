#include "world/Beam.h"

#include <cmath>

#include "core/JsonForms.h"
#include "graphics/Graphics.h"
#include "graphics/Material.h"
#include "graphics/VertexBuffer.h"
#include "world/ModelBody.h"
#include "world/ShotShared.h"
#include "world/Space.h"

using Json = nlohmann::json;

void Beam::Add(Space* space, Body* parent, const ProjectileData& data, const vector3d& pos,
               const vector3d& baseVel, const vector3d& dir) {
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
    if (space)
        space->AddBody(new Beam(parent, data, pos, baseVel, dir));
}

Beam::Beam(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
           const vector3d& dir)
    : ShotBody(parent, data, pos, baseVel), m_dir(dir) {
    SetClipRadius(std::fabs(m_length));
    SetPhysRadius(std::fabs(m_length));
}

bool Beam::IsBeamRecord(const Json& obj) {
    const auto it = obj.find("projectile");
    return it != obj.end() && it->is_object() && !it->contains("life_span");
}

// Besides the keys of its record, a beam saves its drift ("base_vel") and
// whether it has struck ("active"), so a loaded beam neither jumps nor hits
// twice; older records without them read as drifting nowhere and active.
Beam::Beam(const Json& obj, Space*) : ShotBody(obj) {
    ReadRecord(obj, [this](const Json& p) {
        JsonToVector(&m_dir, p.value("dir", Json()));
        m_active = p.value("active", true);
    });
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
}

void Beam::SaveOwnKeys(Json& record) const {
    SaveVector(record, "dir", m_dir);
    record["active"] = m_active;
}

void Beam::StaticUpdate(const StepContext& step) {
    if (!m_active)
        return;
    const vector3d dir = m_dir.Normalized();
    if (dir.LengthSqr() > 0.0) {
        const Geom* ignored = nullptr;
        if (m_parent && m_parent->IsType(OBJECT_MODELBODY))
            ignored = static_cast<ModelBody*>(m_parent)->GetGeom();
        // A beam strikes once but stays in sight until its time is up.
        if (Strike(dir, m_length, ignored, m_baseDam))
            m_active = false;
    }
    if (MinedBelowSurface(step))
        m_active = false;
}

void Beam::Render(Graphics::Renderer* r, const Camera*, const vector3d& viewCoords,
                  const matrix4x4d& viewTransform) {
    if (!s_lengthMaterial)
        return;
    const vector3d& from = GetInterpPosition();
    // The axis points back against the firing direction, so the meshes
    // (which run along -z) reach forward from the muzzle.
    Shot::Draw(r, GetLook(), viewCoords, viewTransform, from, from - m_dir, m_length, 1.0f, 1.0f, m_color);
}

void Beam::BuildModel(Graphics::Renderer* r) {
    FreeModel();
    s_lengthMesh = Shot::MakeLengthMesh(r);
    std::vector<std::pair<float, float>> squares;
    float z = -0.1f;
    for (int k = 0; k < 40; k++, z -= 0.02f)
        squares.emplace_back(0.5f, z);
    s_widthMesh = Shot::MakeWidthMesh(r, squares);
    s_lengthMaterial = Shot::MakeMaterial(r, "textures/beam_l.dds");
    s_widthMaterial = Shot::MakeMaterial(r, "textures/projectile_w.dds");
}
