#pragma once

#include "world/Body.h"
#include "world/ProjectileData.h"

namespace Graphics {
class Material;
class MeshObject;
} // namespace Graphics

// One shot of a beam weapon: a ray of fixed length from the muzzle that,
// until it strikes, traces every step and damages the first body on it, once;
// it drifts with the firing ship's velocity, mines asteroids like a bolt and
// goes 0.1 s after firing. It reports the body type of a projectile and is
// saved under the same key, without the bolt's "life_span". Owned by the
// Space it is added to; `parent` is not owned and is cleared when it leaves
// the Space. Main thread only.
class Beam : public Body {
public:
    static constexpr float LIFESPAN = 0.1f;

    // Made by the gun and handed to the running game's Space.
    static void Add(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
                    const vector3d& dir);
    Beam(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
         const vector3d& dir);
    // SavedGameCorruptException for a malformed "projectile" object.
    Beam(const nlohmann::json& obj, Space* space);
    // A saved projectile entry that holds a beam (no "life_span").
    static bool IsBeamRecord(const nlohmann::json& obj);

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

    Body* GetParent() const { return m_parent; }
    bool IsActive() const { return m_active; }

    // The shared drawing resources, made by the first Add on Cv::renderer
    // (when there is one) and released by FreeModel before the renderer goes.
    static void BuildModel(Graphics::Renderer* r);
    static void FreeModel();
    static Graphics::Material* s_lengthMaterial;
    static Graphics::Material* s_widthMaterial;
    static Graphics::MeshObject* s_lengthMesh;
    static Graphics::MeshObject* s_widthMesh;

private:
    Body* m_parent = nullptr;
    vector3d m_baseVel;
    vector3d m_dir;
    Color4ub m_color = Color4ub(0, 0, 0, 255);
    float m_baseDam = 0.0f;
    float m_length = 0.0f;
    float m_age = 0.0f;
    bool m_mining = false;
    bool m_active = true;
    uint32_t m_parentIndex = 0;
};
