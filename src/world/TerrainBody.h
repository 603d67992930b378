#pragma once

#include <memory>

#include "world/Body.h"
#include "world/TerrainSphere.h"

// The body of a star-system body with a surface (star, planet, moon,
// asteroid). It sits at the origin of its frame and never moves; its surface
// comes from a terrain sphere when the terrain library gives one, otherwise
// it is the plain sphere of the system body's radius. Main thread only.
class TerrainBody : public Body {
public:
    explicit TerrainBody(SystemBody* sbody);
    // SavedGameCorruptException for a missing or out-of-range system body.
    TerrainBody(const nlohmann::json& obj, Space* space);
    ~TerrainBody() override;

    PhysicsObjectType GetType() const override { return OBJECT_TERRAINBODY; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_TERRAINBODY || Body::IsType(t); }
    double GetMass() const override { return m_mass; }
    bool OnCollision(Body*, uint32_t, double) override { return true; }
    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    void SetFrame(FrameId f) override;
    SystemBody* GetSystemBody() const override { return m_sbody; }
    void SaveToJson(nlohmann::json& obj, Space* space) override;
    // Drawn after the sphere (a planet's rings).
    virtual void SubRender(Graphics::Renderer*, const matrix4x4d&, const vector3d&) {}
    // Pressure and density of the atmosphere at a distance from the centre;
    // none here (planets have them).
    virtual void GetAtmosphericState(double dist, double& pressure, double& density) const;

    // Distance of the surface from the centre along a unit direction.
    double GetTerrainHeight(const vector3d& dir) const;
    double GetMaxFeatureRadius() const { return m_maxFeatureRadius; }
    TerrainSphere* GetTerrainSphere() const { return m_sphere.get(); }
    const char* GetHeightFractalName() const;
    const char* GetColorFractalName() const;

private:
    void InitTerrainBody();

    SystemBody* m_sbody;
    double m_mass = 0;
    std::unique_ptr<TerrainSphere> m_sphere;
    double m_maxFeatureRadius = 0;
};
