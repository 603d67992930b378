#include "world/Beam.h"

#include <cmath>

#include "collision/CollisionContact.h"
#include "collision/CollisionSpace.h"
#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "graphics/Graphics.h"
#include "graphics/Material.h"
#include "graphics/VertexBuffer.h"
#include "lua/LuaEvent.h"
#include "world/Frame.h"
#include "world/ModelBody.h"
#include "world/SfxManager.h"
#include "world/ShotShared.h"
#include "world/Space.h"
#include "world/WorldGame.h"

using Json = nlohmann::json;

Graphics::Material* Beam::s_lengthMaterial = nullptr;
Graphics::Material* Beam::s_widthMaterial = nullptr;
Graphics::MeshObject* Beam::s_lengthMesh = nullptr;
Graphics::MeshObject* Beam::s_widthMesh = nullptr;

void Beam::Add(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
               const vector3d& dir) {
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
    if (Space* space = World::CurrentSpace())
        space->AddBody(new Beam(parent, data, pos, baseVel, dir));
}

Beam::Beam(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
           const vector3d& dir)
    : m_parent(parent), m_baseVel(baseVel), m_dir(dir), m_color(data.color), m_baseDam(data.damage),
      m_length(data.length), m_mining(data.mining) {
    SetFlags(GetFlags() | FLAG_DRAW_LAST);
    SetFrame(parent->GetFrame());
    SetOrient(parent->GetOrient());
    SetPosition(pos);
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
Beam::Beam(const Json& obj, Space* space) : Body(obj) {
    try {
        const Json& p = SaveRead::Object(obj, "projectile");
        JsonToVector(&m_dir, p.value("dir", Json()));
        JsonToVector(&m_baseVel, p.value("base_vel", Json()));
        m_baseDam = Shot::SavedNumber(p.at("base_dam"));
        m_length = Shot::SavedNumber(p.at("length"));
        m_mining = p.at("mining").get<bool>();
        const Json& color = p.at("color");
        if (!color.is_array() || color.size() != 4)
            throw SavedGameCorruptException();
        JsonToColor(&m_color, color);
        m_age = Shot::SavedNumber(p.at("age"));
        m_active = p.value("active", true);
        m_parentIndex = SaveRead::Index(p.at("index_for_body"));
    } catch (const nlohmann::json::exception&) {
        throw SavedGameCorruptException();
    }
    (void)space;
    SetFlags(GetFlags() | FLAG_DRAW_LAST);
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
}

void Beam::SaveToJson(Json& obj, Space* space) {
    Body::SaveToJson(obj, space);
    Json p = Json::object();
    VectorToJson(p["dir"], m_dir);
    VectorToJson(p["base_vel"], m_baseVel);
    for (const char* key : {"dir", "base_vel"})
        if (p[key].is_null())
            p.erase(key);
    p["base_dam"] = m_baseDam;
    p["length"] = m_length;
    p["mining"] = m_mining;
    ColorToJson(p["color"], m_color);
    p["age"] = m_age;
    p["active"] = m_active;
    p["index_for_body"] = space->GetIndexForBody(m_parent);
    obj["projectile"] = std::move(p);
}

void Beam::PostLoadFixup(Space* space) {
    m_parent = space->GetBodyByIndex(m_parentIndex);
}

void Beam::NotifyRemoved(const Body* removed) {
    if (removed == m_parent)
        m_parent = nullptr;
}

void Beam::StaticUpdate(float) {
    if (!m_active)
        return;
    const Frame* frame = Frame::GetFrame(GetFrame());
    const vector3d dir = m_dir.Normalized();
    if (frame && frame->GetCollisionSpace() && dir.LengthSqr() > 0.0) {
        CollisionContact c;
        c.triIdx = -1;
        const Geom* ignored = nullptr;
        if (m_parent && m_parent->IsType(OBJECT_MODELBODY))
            ignored = static_cast<ModelBody*>(m_parent)->GetGeom();
        frame->GetCollisionSpace()->TraceRay(GetPosition(), dir, m_length, &c, ignored);
        Body* hit = static_cast<Body*>(c.userData1);
        if (hit && hit != m_parent) {
            hit->OnDamage(m_parent, m_baseDam, c);
            m_active = false;
            if (hit->IsType(OBJECT_SHIP))
                LuaEvent::Queue("onShipHit", hit, m_parent);
        }
    }
    if (!m_mining)
        return;
    Body* planet;
    double d, h;
    if (!Shot::BelowSurface(GetFrame(), GetPosition(), planet, d, h))
        return;
    if (SystemBody* asteroid = Shot::Asteroid(planet)) {
        SpawnMiningContainer(planet->GetFrame(), asteroid, GetPosition() / d * (h + 5.0));
        SfxManager::Add(this, Sfx::TYPE_EXPLOSION);
    }
    m_active = false;
}

void Beam::TimeStepUpdate(float dt) {
    m_age += dt;
    if (m_age > LIFESPAN)
        if (Space* space = World::CurrentSpace())
            space->KillBody(this);
    SetPosition(GetPosition() + m_baseVel * double(dt));
}

void Beam::UpdateInterpTransform(double alpha) {
    const double step = Shot::PhysicsStep();
    const vector3d& pos = GetPosition();
    SetInterpTransform((pos - m_baseVel * step) * (1.0 - alpha) + pos * alpha, GetOrient());
}

void Beam::Render(Graphics::Renderer* r, const Camera*, const vector3d& viewCoords,
                  const matrix4x4d& viewTransform) {
    if (!s_lengthMaterial)
        return;
    const Shot::Look look{s_lengthMesh, s_lengthMaterial, s_widthMesh, s_widthMaterial};
    const vector3d& from = GetInterpPosition();
    // The axis points back against the firing direction, so the meshes
    // (which run along -z) reach forward from the muzzle.
    Shot::Draw(r, look, viewCoords, viewTransform, from, from - m_dir, m_length, 1.0f, 1.0f, m_color);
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

void Beam::FreeModel() {
    Shot::Release(s_lengthMaterial);
    Shot::Release(s_widthMaterial);
    Shot::Release(s_lengthMesh);
    Shot::Release(s_widthMesh);
}
