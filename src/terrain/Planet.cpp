/*
 * Sets a planet's radii and gravity, answers air pressure and density by distance from the centre,
 * and computes the ring texture's bytes. Both constructors end in InitParams, so a restored planet
 * derives these values again from its system body. MakeFor depends on the flag that Init sets and
 * Uninit clears.
 */
#include "terrain/Planet.h"

#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "terrain/Noise.h"

#include <algorithm>
#include <cmath>

Planet::Planet(SystemBody* body) : TerrainBody(body) {
    InitParams();
}

Planet::Planet(const nlohmann::json& save, Space* space) : TerrainBody(save, space) {
    InitParams();
}

Planet::~Planet() {
    m_ringMesh.Reset();
    m_ringMaterial.Reset();
    m_ringNoiseTexture.Reset();
    m_ringTexture.Reset();
}

namespace {

// Between Init and Uninit: planet system bodies get Planets.
bool s_planetsReady = false;

} // namespace

void Planet::Init() {
    s_planetsReady = true;
    Body::RegisterRestorer(OBJECT_PLANET, [](const nlohmann::json& save, Space* space) -> Body* {
        return new Planet(save, space);
    });
}

void Planet::Uninit() {
    s_planetsReady = false;
}

Planet* Planet::MakeFor(SystemBody* body) {
    return s_planetsReady ? new Planet(body) : nullptr;
}

void Planet::InitParams() {
    const SystemBody* body = GetSystemBody();
    const double radius = body->GetRadius();
    m_surfaceGravity = body->SurfaceGravity();
    m_atmosphereRadius = radius + body->atmosHeight;
    // Covers both the highest terrain and the air: features to 6,010,000 and air to 6,100,000 give
    // max(6,011,000, 6,100,000) = 6,100,000. It must precede the clip radius, which reads it back
    // when there are no rings.
    SetPhysRadius(std::max(GetMaxFeatureRadius() + 1000.0, m_atmosphereRadius));
    const double rings = body->ringsMaxRadius.AsDouble();
    SetClipRadius(rings != 0.0 ? radius * rings : GetPhysRadius());
}

void Planet::GetAtmosphericState(double dist, double& pressure, double& density) const {
    pressure = density = 0.0;
    if (dist >= m_atmosphereRadius)
        return;
    const SystemBody* body = GetSystemBody();
    const double h = dist - body->GetRadius();
    if (h < 0.0) {
        pressure = body->atmosPressure;
        density = body->atmosDensity.AsDouble();
        return;
    }
    pressure = body->GetAtmPressure(h);
    // Density is worked out from the pressure, so the pressure has to be set first.
    density = body->GetAtmDensity(h, pressure);
}

Planet::RingTexels Planet::MakeRingTexels(const SystemBody& body) {
    const double radius = body.GetRadius();
    // Ring radii are multiples of the body's radius, so wider rings span more noise: (2.0 - 1.5) *
    // 6,000,000 / 15,000,000 = 0.2.
    const float width =
        float((body.ringsMaxRadius.AsDouble() - body.ringsMinRadius.AsDouble()) * radius / 15000000.0);
    Random rand(body.seed + 4609837u);
    const double t = 2048.0 * rand.NextUnit();
    // Fourth root of ln(1 + y), divided by its value at 1 below, so 0 maps to 0 and 1 to 1 while
    // low values are lifted.
    const auto g = [](float y) { return std::sqrt(std::sqrt(std::log(1.0f + y))); };
    const float g1 = g(1.0f);
    const Color4ub colour = body.ringsBaseColor;
    RingTexels texels{};
    for (int k = 0; k < 256; ++k) {
        const double x = double(float(k / 256.0f) * width);
        const double coarse = SimplexNoise(vector3d(5.0 * x, t, 0.0));
        const double fine = SimplexNoise(vector3d(10.0 * x, t, 0.0));
        const double v = fine * 0.15 + (coarse * 0.6 + 0.25);
        uint8_t texel[4] = {0, 0, 0, 0};
        // Negative values leave a clear gap and would make the root NaN. Coarse -0.5 with fine 0
        // gives -0.05, a gap; a value of 0 is black but keeps three quarters of the alpha.
        if (v >= 0.0) {
            const float m = g(float(v)) / g1;
            // Noise a hair above 1 must not wrap a byte.
            const auto byte = [](float f) { return uint8_t(std::min(f, 255.0f)); };
            texel[0] = byte(colour.r * m);
            texel[1] = byte(colour.g * m);
            texel[2] = byte(colour.b * m);
            texel[3] = byte((m * 0.25f + 0.75f) * colour.a);
        }
        // The texture is sampled with repeat, so clear end rows keep one rim from blending into
        // the other.
        if (k == 0 || k == 255)
            std::fill(texel, texel + 4, 0);
        for (int i = 0; i < 4; ++i)
            std::copy(texel, texel + 4, texels.begin() + (k * 4 + i) * 4);
    }
    return texels;
}
