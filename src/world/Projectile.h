#pragma once

#include "world/Body.h"
#include "world/ProjectileData.h"

namespace Graphics {
class Material;
class MeshObject;
} // namespace Graphics

// One bolt of a gun: flies straight at its parent's velocity plus its own,
// damages the first body its path meets (damage falling with age), mines
// asteroids, and dies on a hit, below a planet's surface or past its life
// span. Owned by the Space it is added to; `parent` is not owned and is
// cleared when it leaves the Space. Main thread only.
class Projectile : public Body {
public:
    // Made by the gun and handed to the running game's Space.
    static void Add(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
                    const vector3d& dirVel);
    Projectile(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
               const vector3d& dirVel);
    // SavedGameCorruptException for a malformed "projectile" object.
    Projectile(const nlohmann::json& obj, Space* space);

    PhysicsObjectType GetType() const override { return OBJECT_PROJECTILE; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PROJECTILE || Body::IsType(t); }
    void PostLoadFixup(Space* space) override;
    void NotifyRemoved(const Body* removed) override;
    void StaticUpdate(float dt) override;
    void TimeStepUpdate(float dt) override;
    void Render(Graphics::Renderer* r, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    void UpdateInterpTransform(double alpha) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    // The damage of a hit at the current age: baseDam at birth, falling as
    // the square root of the life left; the full damage for a life span of 0.
    float GetDamage() const;
    Body* GetParent() const { return m_parent; }
    float GetAge() const { return m_age; }

    // The shared drawing resources, made with the first projectile on
    // Cv::renderer (when there is one) and released by FreeModel before the renderer goes.
    static void BuildModel(Graphics::Renderer* r);
    static void FreeModel();
    static Graphics::Material* s_lengthMaterial;
    static Graphics::Material* s_widthMaterial;
    static Graphics::MeshObject* s_lengthMesh;
    static Graphics::MeshObject* s_widthMesh;

private:
    float LifeLeft() const;

    Body* m_parent = nullptr;
    vector3d m_baseVel;
    vector3d m_dirVel;
    float m_age = 0.0f;
    float m_lifespan = 0.0f;
    float m_baseDam = 0.0f;
    float m_length = 0.0f;
    float m_width = 0.0f;
    bool m_mining = false;
    Color4ub m_color = Color4ub(0, 0, 0, 255);
    uint32_t m_parentIndex = 0;
};
