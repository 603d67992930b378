#include "world/Projectile.h"

#include <algorithm>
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
#include "world/SfxManager.h"
#include "world/ShotShared.h"
#include "world/Space.h"
#include "world/WorldGame.h"

using Json = nlohmann::json;

Graphics::Material* Projectile::s_lengthMaterial = nullptr;
Graphics::Material* Projectile::s_widthMaterial = nullptr;
Graphics::MeshObject* Projectile::s_lengthMesh = nullptr;
Graphics::MeshObject* Projectile::s_widthMesh = nullptr;

void Projectile::Add(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
                     const vector3d& dirVel) {
    if (Space* space = World::CurrentSpace())
        space->AddBody(new Projectile(parent, data, pos, baseVel, dirVel));
}

Projectile::Projectile(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
                       const vector3d& dirVel)
    : m_parent(parent), m_baseVel(baseVel), m_dirVel(dirVel), m_lifespan(data.lifespan),
      m_baseDam(data.damage), m_length(data.length), m_width(data.width), m_mining(data.mining),
      m_color(data.color) {
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
    SetFlags(GetFlags() | FLAG_DRAW_LAST);
    SetFrame(parent->GetFrame());
    SetOrient(parent->GetOrient());
    SetPosition(pos);
    const double radius = std::sqrt(m_length * m_length + m_width * m_width);
    SetClipRadius(radius);
    SetPhysRadius(radius);
}

Projectile::Projectile(const Json& obj, Space* space) : Body(obj) {
    try {
        const Json& p = SaveRead::Object(obj, "projectile");
        JsonToVector(&m_baseVel, p.value("base_vel", Json()));
        JsonToVector(&m_dirVel, p.value("dir_vel", Json()));
        m_age = Shot::SavedNumber(p.at("age"));
        m_lifespan = Shot::SavedNumber(p.at("life_span"));
        m_baseDam = Shot::SavedNumber(p.at("base_dam"));
        m_length = Shot::SavedNumber(p.at("length"));
        m_width = Shot::SavedNumber(p.at("width"));
        m_mining = p.at("mining").get<bool>();
        const Json& color = p.at("color");
        if (!color.is_array() || color.size() != 4)
            throw SavedGameCorruptException();
        JsonToColor(&m_color, color);
        m_parentIndex = SaveRead::Index(p.at("index_for_body"));
    } catch (const nlohmann::json::exception&) {
        throw SavedGameCorruptException();
    }
    (void)space;
    SetFlags(GetFlags() | FLAG_DRAW_LAST);
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
}

void Projectile::SaveToJson(Json& obj, Space* space) {
    Body::SaveToJson(obj, space);
    Json p = Json::object();
    VectorToJson(p["base_vel"], m_baseVel);
    VectorToJson(p["dir_vel"], m_dirVel);
    for (const char* key : {"base_vel", "dir_vel"})
        if (p[key].is_null())
            p.erase(key);
    p["age"] = m_age;
    p["life_span"] = m_lifespan;
    p["base_dam"] = m_baseDam;
    p["length"] = m_length;
    p["width"] = m_width;
    p["mining"] = m_mining;
    ColorToJson(p["color"], m_color);
    p["index_for_body"] = space->GetIndexForBody(m_parent);
    obj["projectile"] = std::move(p);
}

void Projectile::PostLoadFixup(Space* space) {
    m_parent = space->GetBodyByIndex(m_parentIndex);
}

void Projectile::NotifyRemoved(const Body* removed) {
    if (removed == m_parent)
        m_parent = nullptr;
}

float Projectile::LifeLeft() const {
    if (!(m_lifespan > 0.0f))
        return 1.0f;
    return std::clamp((m_lifespan - m_age) / m_lifespan, 0.0f, 1.0f);
}

float Projectile::GetDamage() const {
    return std::sqrt(LifeLeft()) * m_baseDam;
}

void Projectile::StaticUpdate(float dt) {
    Space* space = World::CurrentSpace();
    const vector3d ray = m_dirVel * double(dt);
    const double length = ray.Length();
    const Frame* frame = Frame::GetFrame(GetFrame());
    if (frame && frame->GetCollisionSpace() && length > 0.0) {
        CollisionContact c;
        c.triIdx = -1;
        frame->GetCollisionSpace()->TraceRay(GetPosition(), ray / length, length, &c, nullptr);
        Body* hit = static_cast<Body*>(c.userData1);
        if (hit && hit != m_parent) {
            hit->OnDamage(m_parent, GetDamage(), c);
            if (space)
                space->KillBody(this);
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
        const vector3d up = GetPosition() / d;
        SpawnMiningContainer(planet->GetFrame(), asteroid, up * h + up * 5.0);
        SfxManager::Add(this, Sfx::TYPE_EXPLOSION);
    }
    if (space)
        space->KillBody(this);
}

void Projectile::TimeStepUpdate(float dt) {
    m_age += dt;
    SetPosition(GetPosition() + (m_dirVel + m_baseVel) * double(dt));
    if (m_age > m_lifespan)
        if (Space* space = World::CurrentSpace())
            space->KillBody(this);
}

void Projectile::UpdateInterpTransform(double alpha) {
    const double step = Shot::PhysicsStep();
    const vector3d& pos = GetPosition();
    SetInterpTransform((pos - (m_baseVel + m_dirVel) * step) * (1.0 - alpha) + pos * alpha, GetOrient());
}

void Projectile::Render(Graphics::Renderer* r, const Camera*, const vector3d& viewCoords,
                        const matrix4x4d& viewTransform) {
    if (!s_lengthMaterial)
        return;
    const Shot::Look look{s_lengthMesh, s_lengthMaterial, s_widthMesh, s_widthMaterial};
    const vector3d& from = GetInterpPosition();
    Shot::Draw(r, look, viewCoords, viewTransform, from, from + m_dirVel, m_length, m_width,
               std::sqrt(LifeLeft()), m_color);
}

void Projectile::BuildModel(Graphics::Renderer* r) {
    FreeModel();
    s_lengthMaterial = Shot::MakeMaterial(r, "textures/projectile_l.dds");
    s_widthMaterial = Shot::MakeMaterial(r, "textures/projectile_w.dds");
    s_lengthMesh = Shot::MakeLengthMesh(r);
    s_widthMesh = Shot::MakeWidthMesh(r, {{0.5f, -0.1f}, {0.4f, -0.3f}, {0.3f, -0.5f}, {0.2f, -0.7f}});
}

void Projectile::FreeModel() {
    Shot::Release(s_lengthMaterial);
    Shot::Release(s_widthMaterial);
    Shot::Release(s_lengthMesh);
    Shot::Release(s_widthMesh);
}
