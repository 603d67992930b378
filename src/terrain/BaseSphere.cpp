/*
 * Holds what solid spheres and gas giants have in common and passes class-wide calls on to both
 * kinds. Init must run before MakeFor gives out a sphere, and Uninit ends that again. For a draw,
 * SetMaterialParameters packs the view transform, atmosphere and shadows into one block for the
 * sphere's materials, and DrawAtmosphereSurface places the shared unit sphere, turned to the
 * camera by FacingRotation. That unit sphere is held in a function-local static and is rebuilt
 * when the detail level changes.
 */
#include "terrain/BaseSphere.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "graphics/Drawables.h"
#include "graphics/MaterialPrimer.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "terrain/BaseSphereData.h"
#include "terrain/GasGiant.h"
#include "terrain/GeoSphere.h"
#include "terrain/Planet.h"

#include <algorithm>
#include <cmath>

namespace {

// The atmosphere sphere's vertices.
constexpr uint32_t kSkyAttributes = Graphics::POSITION;

// Between Init and Uninit: planets get their spheres.
bool s_baseSphereReady = false;

std::unique_ptr<Graphics::Drawables::Sphere3D>& AtmosphereSphere() {
    static std::unique_ptr<Graphics::Drawables::Sphere3D> sphere;
    return sphere;
}

} // namespace

BaseSphere::BaseSphere(const SystemBody* body) : m_body(body), m_terrain(Terrain::InstanceTerrain(body)) {}

BaseSphere::~BaseSphere() {
    m_atmosphereMaterial.Reset();
    m_surfaceMaterial.Reset();
    m_terrain.Reset();
}

void BaseSphere::Init(Graphics::Renderer* renderer, JobQueue* jobs, JobQueue* gpuJobs) {
    GeoSphere::Init(renderer, jobs);
    GasGiant::Init(renderer, jobs, gpuJobs);
    CreateAtmosphereSphere(renderer);
    // Set once both kinds are initialised but before Planet::Init, so MakeFor already gives out
    // spheres while that runs.
    s_baseSphereReady = true;
    Planet::Init();
}

BaseSphere* BaseSphere::MakeFor(SystemBody* body) {
    if (!s_baseSphereReady)
        return nullptr;
    if (body->GetSuperType() == SUPERTYPE_GAS_GIANT)
        return new GasGiant(body);
    return new GeoSphere(body);
}

void BaseSphere::Uninit() {
    Planet::Uninit();
    // Cleared before either kind shuts down, so MakeFor answers null from here on instead of
    // making a sphere on state being torn down.
    s_baseSphereReady = false;
    GeoSphere::Uninit();
    GasGiant::Uninit();
}

void BaseSphere::OnChangeDetailLevel(Graphics::Renderer* renderer) {
    GeoSphere::OnChangeDetailLevel(renderer);
    GasGiant::OnChangeDetailLevel(renderer);
    CreateAtmosphereSphere(renderer);
}

void BaseSphere::PrimeAllMaterials(Graphics::Renderer* renderer) {
    if (!renderer)
        return;
    GeoSphere::PrimeAllGeoSpheres(renderer);
    GasGiant::PrimeAllGasGiants(renderer);
}

void BaseSphere::UpdateAllBaseSphereDerivatives(float step) {
    GeoSphere::UpdateAllGeoSpheres(step);
    GasGiant::UpdateAllGasGiants(step);
}

void BaseSphere::CreateAtmosphereSphere(Graphics::Renderer* renderer) {
    if (!renderer)
        return;
    // The old sphere is freed before the new one is built, so the two never exist together; a
    // pointer kept from GetAtmosphereSphere dangles after this.
    AtmosphereSphere().reset();
    const int subdivisions = Cv::detail.planets >= 3 ? 5 : 4;
    AtmosphereSphere() =
        std::make_unique<Graphics::Drawables::Sphere3D>(renderer, subdivisions, 1.0f, kSkyAttributes);
}

Graphics::Drawables::Sphere3D* BaseSphere::GetAtmosphereSphere() {
    return AtmosphereSphere().get();
}

void BaseSphere::PrimeSkyMaterial(Graphics::Renderer* renderer) {
    // Written as !(density > 0) so that a NaN density counts as no air too.
    if (!m_atmosphereMaterial || !(m_atmosphere.density > 0))
        return;
    SetMaterialParameters(matrix4x4d::Identity, 1.0f, {}, m_atmosphere);
    Graphics::PrimeMaterial(renderer, m_atmosphereMaterial.Get(), kSkyAttributes);
}

const char* BaseSphere::SkyShader() {
    // Without a config the setting counts as 0; values other than 1 and 2 also end at the plain
    // sky shader.
    const int scattering = Cv::config ? Cv::config->Int("RealisticScattering", 0) : 0;
    return scattering == 1 ? "rayleigh_fast" : scattering == 2 ? "rayleigh_accurate" : "geosphere_sky";
}

void BaseSphere::SetMaterialParameters(const matrix4x4d& transform, float radius,
                                       const std::vector<Shadow>& shadows, const AtmosphereParameters& ap) {
    const BaseSphereData data = MakeBaseSphereData(transform, radius, shadows, ap);
    // Only the first shadows fit in the block; the count says how many are there.
    const int32_t numShadows = int32_t(std::min(shadows.size(), kMaxBlockShadows));
    auto hand = [&](Graphics::Material* m) {
        m->SetBufferDynamic(Graphics::NameHash("BaseSphereData"), &data, sizeof(data));
        m->SetPushConstant(Graphics::NameHash("NumShadows"), numShadows);
    };
    if (m_surfaceMaterial)
        hand(m_surfaceMaterial.Get());
    if (m_atmosphereMaterial && ap.density > 0)
        hand(m_atmosphereMaterial.Get());
}

// Builds a right-handed frame around the camera direction d: r is perpendicular to d and the x
// axis, and w completes it. For campos (0, 5, 0), d is (0, 1, 0), r is (0, 0, 1) and w is (1, 0,
// 0), which gives the identity.
matrix4x4d BaseSphere::FacingRotation(const vector3d& campos) {
    const vector3d d = campos.Normalized();
    vector3d across = vector3d(1, 0, 0).Cross(d);
    // Looking along the x axis: any fixed perpendicular will do.
    if (across.LengthSqr() < 1e-24)
        across = vector3d(0, 0, 1).Cross(d);
    const vector3d r = across.Normalized();
    const vector3d w = d.Cross(r);
    matrix4x4d m = matrix4x4d::Identity;
    const vector3d axes[3] = {w, d, r};
    for (int c = 0; c < 3; ++c) {
        m[c * 4 + 0] = axes[c].x;
        m[c * 4 + 1] = axes[c].y;
        m[c * 4 + 2] = axes[c].z;
    }
    return m;
}

void BaseSphere::DrawAtmosphereSurface(Graphics::Renderer* renderer, const matrix4x4d& transform,
                                       const vector3d& campos, float scale,
                                       RefCountedPtr<Graphics::Material> mat) {
    Graphics::Drawables::Sphere3D* sphere = GetAtmosphereSphere();
    if (!sphere || !mat || campos.LengthSqr() == 0.0)
        return;
    matrix4x4d s = matrix4x4d::Identity;
    s[0] = s[5] = s[10] = scale;
    // Read right to left: the unit sphere is turned, scaled, then moved into view space. The
    // product is taken in doubles and narrowed to float only at the end.
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(transform * s * FacingRotation(campos)));
    sphere->Draw(renderer, mat.Get());
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_ATMOSPHERES, 1);
}

const char* BaseSphere::GetHeightFractalName() const {
    return m_terrain ? m_terrain->GetHeightFractalName() : nullptr;
}

const char* BaseSphere::GetColorFractalName() const {
    return m_terrain ? m_terrain->GetColorFractalName() : nullptr;
}
