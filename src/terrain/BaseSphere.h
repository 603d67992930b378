#pragma once

#include "core/RefCounted.h"
#include "galaxy/SystemBody.h"
#include "graphics/Material.h"
#include "terrain/Terrain.h"
#include "world/TerrainSphere.h"

#include <memory>
#include <vector>

class JobQueue;

namespace Graphics {
class Renderer;
namespace Drawables {
class Sphere3D;
}
} // namespace Graphics

// The drawn sphere of a star, planet, moon or asteroid: what terrain spheres
// and gas giants share (the body, its terrain, the surface and sky materials
// and the atmosphere values), plus the class-wide services both kinds take
// part in and the one unit sphere every atmosphere is drawn on. Owned by its
// terrain body, which outlives nothing the sphere holds; the body's system
// body outlives the sphere. Main thread only.
class BaseSphere : public TerrainSphere {
public:
    explicit BaseSphere(const SystemBody* body);
    // Releases the sky material, the surface material and the terrain.
    ~BaseSphere() override;

    // Advances background generation; once per physics step, `step` being
    // its length in game seconds (once per frame with 0 while paused).
    virtual void Update(float step) = 0;
    // Drops generated geometry and textures so that they are built again.
    virtual void Reset() = 0;
    // Creates the materials; called by drawing when there are none.
    virtual void SetUpMaterials() = 0;
    // Draws the materials the sphere will draw with once, showing nothing
    // (Graphics::PrimeMaterial), with the renderer's lights as they are.
    virtual void PrimeMaterials(Graphics::Renderer* renderer) = 0;

    // Start-up step "BaseSphere::Init": the class-wide state of both kinds,
    // the atmosphere sphere, and the planets (Planet::Init).
    // jobs: the application's background queue that patch and face jobs run
    // on (null: patches wait for their data); gpuJobs: its main-thread queue
    // for gas-giant faces painted by the graphics card (null: workers paint
    // them).
    static void Init(Graphics::Renderer* renderer, JobQueue* jobs, JobQueue* gpuJobs = nullptr);
    // Shutdown, after every sphere is gone and before the renderer; the
    // atmosphere sphere stays until the program exits.
    static void Uninit();
    // The sphere of a planet's system body, owned by the caller: a gas giant
    // or a solid sphere; null outside Init .. Uninit.
    static BaseSphere* MakeFor(SystemBody* body);
    // PrimeMaterials of every live sphere: at a game's start, so that no
    // frame of its flight has the graphics driver build the spheres' code.
    static void PrimeAllMaterials(Graphics::Renderer* renderer);
    // New patch contexts and terrains for the current planet detail.
    static void OnChangeDetailLevel(Graphics::Renderer* renderer);
    // Every sphere's Update; once after every physics step, of that length.
    static void UpdateAllBaseSphereDerivatives(float step);
    // Replaces the atmosphere sphere (4 subdivisions, 5 from planet detail
    // 3); nothing without a renderer.
    static void CreateAtmosphereSphere(Graphics::Renderer* renderer);
    static Graphics::Drawables::Sphere3D* GetAtmosphereSphere();
    // The sky's shader, as the setting "RealisticScattering" picks it.
    static const char* SkyShader();

    // Hands the shaders' block and the shadow count to the surface material,
    // and to the sky material when there is one and the body has air.
    // transform maps body space in metres to view space.
    void SetMaterialParameters(const matrix4x4d& transform, float radius, const std::vector<Shadow>& shadows,
                               const AtmosphereParameters& ap);
    // Draws the atmosphere sphere at the given scale with its y axis towards
    // the camera (campos in body radii); nothing with the camera at the centre.
    static void DrawAtmosphereSurface(Graphics::Renderer* renderer, const matrix4x4d& transform,
                                      const vector3d& campos, float scale,
                                      RefCountedPtr<Graphics::Material> mat);
    // The rotation DrawAtmosphereSurface uses: columns x, y (towards the
    // camera) and z, for a non-zero campos.
    static matrix4x4d FacingRotation(const vector3d& campos);

    const SystemBody* GetSystemBody() const { return m_body; }
    RefCountedPtr<Terrain> GetTerrainRef() const { return m_terrain; }
    Graphics::Material* GetSurfaceMaterial() const { return m_surfaceMaterial.Get(); }
    Graphics::Material* GetAtmosphereMaterial() const { return m_atmosphereMaterial.Get(); }
    const AtmosphereParameters& GetAtmosphere() const { return m_atmosphere; }

    const char* GetHeightFractalName() const override;
    const char* GetColorFractalName() const override;

protected:
    // Primes the sky material (with parameters for no shadows) when the
    // body has air.
    void PrimeSkyMaterial(Graphics::Renderer* renderer);

    const SystemBody* m_body;
    RefCountedPtr<Terrain> m_terrain;
    RefCountedPtr<Graphics::Material> m_surfaceMaterial;
    RefCountedPtr<Graphics::Material> m_atmosphereMaterial;
    AtmosphereParameters m_atmosphere;
};
