#pragma once

#include "world/ShotBody.h"
#include "world/ShotShared.h"

// One bolt of a gun: flies straight at its parent's velocity plus its own,
// damages the first body its path meets (damage falling with age), mines
// asteroids, and dies on a hit, below a planet's surface or past its life
// span. Main thread only.
class Projectile : public ShotBody, public Shot::Model<Projectile> {
public:
    // Made by the gun and handed to the Space it fires in (none: no shot).
    static void Add(Space* space, Body* parent, const ProjectileData& data, const vector3d& pos,
                    const vector3d& baseVel, const vector3d& dirVel);
    Projectile(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel,
               const vector3d& dirVel);
    // SavedGameCorruptException for a malformed "projectile" object.
    Projectile(const nlohmann::json& obj, Space* space);

    void StaticUpdate(const StepContext& step) override;
    void Render(Graphics::Renderer* r, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;

    // The damage of a hit at the current age: baseDam at birth, falling as
    // the square root of the life left; the full damage for a life span of 0.
    float GetDamage() const;

    // Makes the bolts' drawing resources (Shot::Model); the first projectile
    // calls it on Cv::renderer when there is one.
    static void BuildModel(Graphics::Renderer* r);

private:
    void SaveOwnKeys(nlohmann::json& record) const override;
    vector3d FlightVelocity() const override { return m_dirVel + m_baseVel; }
    float LifeSpan() const override { return m_lifespan; }
    float LifeLeft() const;

    vector3d m_dirVel;
    float m_lifespan = 0.0f;
    float m_width = 0.0f;
};
