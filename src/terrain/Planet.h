#pragma once

#include "graphics/Material.h"
#include "graphics/Texture.h"
#include "graphics/VertexBuffer.h"
#include "world/TerrainBody.h"

#include <array>
#include <cstdint>

// The world's body of a planet, moon, asteroid or gas giant: a terrain body
// with the atmosphere flight, sounds and scripts read, radii that include the
// air and the rings, and the rings themselves, made on their first draw.
// Created with the system's bodies (or from a save); no save data of its
// own. Main thread only.
class Planet : public TerrainBody {
public:
    // Bytes of the ring texture: 256 rows of 4 RGBA texels.
    using RingTexels = std::array<uint8_t, 4096>;

    explicit Planet(SystemBody* body);
    Planet(const nlohmann::json& save, Space* space);
    ~Planet() override;

    PhysicsObjectType GetType() const override { return OBJECT_PLANET; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PLANET || TerrainBody::IsType(t); }
    // Zeros at and above the air's top; the surface values below the radius.
    void GetAtmosphericState(double dist, double& pressure, double& density) const override;
    void SubRender(Graphics::Renderer* renderer, const matrix4x4d& modelView,
                   const vector3d& campos) override;

    double GetAtmosphereRadius() const { return m_atmosphereRadius; }
    double GetSurfaceGravity() const { return m_surfaceGravity; }
    bool HasRingResources() const { return m_ringTexture.Get() != nullptr; }

    // The ring texture of a body: noise across the ring in the ring colour,
    // its first and last rows transparent; seeded by the body.
    static RingTexels MakeRingTexels(const SystemBody& body);
    // Lets Body::FromJson rebuild planets and MakeFor make them, until
    // Uninit; at start-up.
    static void Init();
    static void Uninit();
    // The body of a planet system body, owned by the caller; null outside
    // Init .. Uninit.
    static Planet* MakeFor(SystemBody* body);

private:
    void InitParams();
    void BuildRings(Graphics::Renderer* renderer);

    double m_atmosphereRadius = 0.0;
    double m_surfaceGravity = 0.0;
    RefCountedPtr<Graphics::Texture> m_ringTexture;
    RefCountedPtr<Graphics::Texture> m_ringNoiseTexture;
    RefCountedPtr<Graphics::Material> m_ringMaterial;
    RefCountedPtr<Graphics::MeshObject> m_ringMesh;
};
