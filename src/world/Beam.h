#pragma once

#include "world/ShotBody.h"
#include "world/ShotShared.h"

// One shot of a beam weapon: a ray of fixed length from the muzzle that,
// until it strikes, traces every step and damages the first body on it, once;
// it drifts with the firing ship's velocity, mines asteroids like a bolt and
// goes 0.1 s after firing. It is saved under the bolt's key, without the
// bolt's "life_span". Main thread only.
class Beam : public ShotBody, public Shot::Model<Beam> {
public:
    static constexpr float LIFESPAN = 0.1f;

    // Made by the gun and handed to the Space it fires in (none: no shot).
    static void Add(Space* space, Body* parent, const ProjectileData& data, const vector3d& pos,
                    const vector3d& baseVel, const vector3d& dir);
    Beam(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
         const vector3d& dir);
    // SavedGameCorruptException for a malformed "projectile" object.
    Beam(const nlohmann::json& obj, Space* space);
    // A saved projectile entry that holds a beam (no "life_span").
    static bool IsBeamRecord(const nlohmann::json& obj);

    void StaticUpdate(const StepContext& step) override;
    void Render(Graphics::Renderer* r, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;

    bool IsActive() const { return m_active; }

    // Makes the beams' drawing resources (Shot::Model); the first Add calls
    // it on Cv::renderer when there is one.
    static void BuildModel(Graphics::Renderer* r);

private:
    void SaveOwnKeys(nlohmann::json& record) const override;
    vector3d FlightVelocity() const override { return m_baseVel; }
    float LifeSpan() const override { return LIFESPAN; }

    vector3d m_dir;
    bool m_active = true;
};
