/*
 * Gives a bolt its flight data, its fading strength and its look. Damage and drawn intensity both
 * follow the square root of LifeLeft, so a bolt dims as it weakens. The drawing resources are
 * shared, made by whichever constructor first finds a renderer, and Render draws nothing until
 * they exist.
 */
#include "world/Projectile.h"

#include <algorithm>
#include <cmath>

#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "graphics/Graphics.h"
#include "graphics/Material.h"
#include "graphics/VertexBuffer.h"
#include "world/ShotShared.h"
#include "world/Space.h"

using Json = nlohmann::json;

void Projectile::Add(Space* space, Body* parent, const ProjectileData& data, const vector3d& pos,
                     const vector3d& baseVel, const vector3d& dirVel) {
    if (space)
        space->AddBody(new Projectile(parent, data, pos, baseVel, dirVel));
}

Projectile::Projectile(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
                       const vector3d& dirVel)
    : ShotBody(parent, data, pos, baseVel), m_dirVel(dirVel), m_lifespan(data.lifespan), m_width(data.width) {
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
    // The diagonal of length and width, so the radius covers the bolt whichever way it points.
    const double radius = std::sqrt(m_length * m_length + m_width * m_width);
    SetClipRadius(radius);
    SetPhysRadius(radius);
}

Projectile::Projectile(const Json& obj, Space*) : ShotBody(obj) {
    ReadRecord(obj, [this](const Json& p) {
        JsonToVector(&m_dirVel, p.value("dir_vel", Json()));
        m_lifespan = SaveRead::FiniteFloat(p, "life_span");
        m_width = SaveRead::FiniteFloat(p, "width");
    });
    if (!s_lengthMaterial && Cv::renderer)
        BuildModel(Cv::renderer);
}

void Projectile::SaveOwnKeys(Json& record) const {
    SaveVector(record, "dir_vel", m_dirVel);
    // Saved because LifeLeft divides by it; the loading constructor reads back the same three
    // keys.
    record["life_span"] = m_lifespan;
    record["width"] = m_width;
}

float Projectile::LifeLeft() const {
    // Written as a negation so that NaN is caught along with zero and negative spans, none of
    // which can be divided by usefully.
    if (!(m_lifespan > 0.0f))
        return 1.0f;
    // The clamp keeps an age past the span from giving a negative value, whose square root in
    // GetDamage and Render would be NaN. With a span of 4 and an age of 3, 0.25 is left and the
    // damage is half of m_baseDam.
    return std::clamp((m_lifespan - m_age) / m_lifespan, 0.0f, 1.0f);
}

float Projectile::GetDamage() const {
    return std::sqrt(LifeLeft()) * m_baseDam;
}

void Projectile::StaticUpdate(const StepContext& step) {
    const vector3d ray = m_dirVel * double(step.length);
    const double length = ray.Length();
    if (length > 0.0 && Strike(ray / length, length, nullptr, GetDamage()))
        Remove(step);
    if (MinedBelowSurface(step))
        Remove(step);
}

void Projectile::Render(Graphics::Renderer* r, const Camera*, const vector3d& viewCoords,
                        const matrix4x4d& viewTransform) {
    if (!s_lengthMaterial)
        return;
    const vector3d& from = GetInterpPosition();
    Shot::Draw(r, GetLook(), viewCoords, viewTransform, from, from + m_dirVel, m_length, m_width,
               std::sqrt(LifeLeft()), m_color);
}

void Projectile::BuildModel(Graphics::Renderer* r) {
    FreeModel();
    s_lengthMaterial = Shot::MakeMaterial(r, "textures/projectile_l.dds");
    s_widthMaterial = Shot::MakeMaterial(r, "textures/projectile_w.dds");
    s_lengthMesh = Shot::MakeLengthMesh(r);
    s_widthMesh = Shot::MakeWidthMesh(r, {{0.5f, -0.1f}, {0.4f, -0.3f}, {0.3f, -0.5f}, {0.2f, -0.7f}});
}
