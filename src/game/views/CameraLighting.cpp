// Per-body lighting: eclipses by planets and stars, daylight in a planet's
// atmosphere, and station interiors.

#include "game/views/Camera.h"

#include "galaxy/SystemBody.h"
#include "graphics/Renderer.h"
#include "ship/SpaceStation.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/TerrainBody.h"

#include <algorithm>
#include <cmath>

namespace {
// The scratch list of casters, kept between calls (main thread only).
std::vector<Camera::ShadowCaster>& Scratch() {
    // Clearing the list keeps its memory, so most calls need no allocation. LightIntensityAt and
    // CalcShadows share it, and each clears it before gathering.
    static std::vector<Camera::ShadowCaster> list = [] {
        std::vector<Camera::ShadowCaster> v;
        v.reserve(16);
        return v;
    }();
    return list;
}

double SystemBodyRadius(const Body* b) {
    const SystemBody* sb = b->GetSystemBody();
    return sb ? sb->GetRadius() : b->GetPhysRadius();
}

double ReceiverRadius(const Body* b) {
    return b->IsType(OBJECT_TERRAINBODY) ? SystemBodyRadius(b) : b->GetPhysRadius();
}
} // namespace

// Adds to out, without clearing it, the planets and stars that may stand between the body and
// light i. Lengths are in units of the receiver's radius, and each centre is the caster's offset
// from the line to the light.
void Camera::GatherShadows(int i, const Body* body, std::vector<ShadowCaster>& out) const {
    if (i < 0 || size_t(i) >= m_lights.size() || !m_space)
        return;
    const Body* S = m_lights[size_t(i)].body;
    if (!S)
        return;
    const vector3d L = S->GetPositionRelTo(body);
    const double dL = L.Length();
    const double lightRadius = S->GetPhysRadius();
    const double R = ReceiverRadius(body);
    // A light at the receiver, a point light or a point receiver casts no
    // measurable shadow (and would divide by zero).
    if (!(dL > 0) || !(lightRadius > 0) || !(R > 0))
        return;
    const vector3d u = L / dL;
    for (const Body* B : m_space->GetBodies()) {
        if (B == body || B == S || !(B->IsType(OBJECT_PLANET) || B->IsType(OBJECT_STAR)))
            continue;
        const vector3d p = B->GetPositionRelTo(body);
        const double t = p.Dot(u);
        // t is the caster's distance along the line to the light. At zero or less it is behind the
        // receiver, and beyond dL it is behind the light.
        if (t <= 0 || t > dL)
            continue;
        const double srad = SystemBodyRadius(B) / R;
        // The light's radius scaled to the caster's distance by similar triangles. A light of
        // radius 100 at 1000, with a caster at 200 and a receiver of radius 10, gives 100 / 1000 *
        // 200 / 10 = 2.
        const double lrad = lightRadius / dL * t / R;
        // A caster with under a hundredth of the light's apparent radius hides less than a
        // ten-thousandth of its disc.
        if (!(srad > 0) || !(lrad > 0) || srad / lrad < 0.01)
            continue;
        const vector3d c = (p - u * t) / R;
        // The 1 is the receiver's own radius, so a shadow that touches just its edge still counts.
        if (c.Length() < srad + 1 + lrad)
            out.push_back({c, float(srad), float(lrad)});
    }
}

// The share of a unit disc hidden by a disc of radius e whose centre is m away. It adds the two
// circle sectors on the common chord and subtracts the triangles counted twice. For m = 1 and e =
// 1, x and v are 0.5, both angles are 1.047 and w is 0.866, which gives 0.39.
float Camera::DiscCover(float m, float e) {
    const float pi = 3.1415927f;
    // The clamps also cover circles that don't cross: far apart both angles become 0 and so does
    // the result, while a small disc wholly inside gives e * e.
    const float x = std::clamp((m * m + 1 - e * e) / (2 * std::max(m, 0.001f)), -1.0f, 1.0f);
    const float v = std::clamp((m - x) / std::max(e, 0.001f), -1.0f, 1.0f);
    const float w = std::sqrt(std::max(1 - x * x, 0.0f));
    const float A = std::clamp(std::acos(x), 0.0f, pi);
    const float B = std::clamp(std::acos(v), 0.0f, pi);
    return std::clamp((e * e * B + A - w * m) / pi, 0.0f, 1.0f);
}

float Camera::LightIntensityAt(int i, const Body* body) const {
    std::vector<ShadowCaster>& scratch = Scratch();
    scratch.clear();
    GatherShadows(i, body, scratch);
    if (scratch.empty())
        return 1.0f;
    double f = 1.0;
    for (const ShadowCaster& c : scratch) {
        // Dividing by lrad makes the light the unit disc that DiscCover expects.
        const float m = float(c.centre.Length()) / c.lrad;
        const float e = c.srad / c.lrad;
        // Casters count as independent: two that each hide half of the light leave a quarter, even
        // if they overlap.
        f *= 1.0 - DiscCover(m, e);
    }
    return float(f);
}

void Camera::CalcShadows(const Body* body, int n, std::vector<ShadowCaster>& out) const {
    std::vector<ShadowCaster>& scratch = Scratch();
    scratch.clear();
    for (size_t i = 0; i < m_lights.size() && i < 4; i++)
        GatherShadows(int(i), body, scratch);
    out.reserve(out.size() + scratch.size());
    std::sort(scratch.begin(), scratch.end(),
              [](const ShadowCaster& a, const ShadowCaster& b) { return a.srad / a.lrad < b.srad / b.lrad; });
    // The list is sorted upwards and read from its end, so when n is too small for all, the
    // casters that look largest against the light are kept.
    for (auto it = scratch.rbegin(); it != scratch.rend() && n > 0; ++it, --n)
        out.push_back(*it);
}

void Camera::AtmosphereLightingAt(const Body* body, double& ambient, double& intensity) const {
    // Set first, so that each early return leaves these values for a body without an atmosphere
    // around it.
    ambient = 0.05;
    intensity = 1.0;
    const Frame* f = Frame::GetFrame(body->GetFrame());
    const Body* P = f ? f->GetBody() : nullptr;
    if (!P || !P->IsType(OBJECT_TERRAINBODY) || !P->GetSystemBody())
        return;
    vector3d n = body->GetInterpPositionRelTo(P->GetFrame());
    const double R = P->GetSystemBody()->GetRadius();
    const double d = n.Length();
    // At the planet's centre there is no up.
    if (!(d > 0) || !(R > 0))
        return;
    n = n / d;
    // A body below the nominal radius is treated as on it, which also keeps the square root below
    // from getting a negative argument.
    const double r = std::max(d, R);
    double pressure = 0, density = 0;
    static_cast<const TerrainBody*>(P)->GetAtmosphericState(r, pressure, density);
    const double rho = density / 1.225;
    // Past this line rho is positive and there is at least one light, so hi - lo and the number of
    // lights can be divided by.
    if (rho < 0.0001 || m_lights.empty())
        return;
    // The sine of the horizon's angle, 0 at the surface and lower with height: at r = 1.25 R it is
    // -0.6.
    const double h = -std::sqrt(r * r - R * R) / r;
    const double lo = std::max(-0.2, -0.18 * rho), hi = std::min(1.0, 0.3 * rho);
    double elevation = 0, window = 0;
    for (const SceneLight& l : m_lights) {
        const double c = l.body ? l.body->GetInterpPositionRelTo(P->GetFrame()).Normalized().Dot(n) : 1.0;
        elevation += (std::clamp(c, h, 1.0) - h) / (1 - h);
        // Fades daylight over a band around the horizon that widens with density. For rho = 1 the
        // band runs from -0.18 to 0.3, so a light 0.06 above the horizon gives 0.5.
        window += (std::clamp(c - h, lo, hi) - lo) / (hi - lo);
    }
    elevation /= double(m_lights.size());
    window /= double(m_lights.size());
    const double rc = std::clamp(rho, 0.0, 1.0);
    // k is the part of the direct light the air takes away, more for a low light. With rho = 1, a
    // light overhead gives k = 0.2 and an intensity of 0.8; one at the horizon gives k = 1 and no
    // direct light.
    const double k = (0.8 * (1 - elevation) + 0.2) * rc;
    intensity = (1 - k) * (1 - std::clamp(1 - window, 0.0, 1.0) * rc);
    ambient = std::max(0.05, std::clamp(window, 0.0, 1.0) * k * 0.25);
}

void Camera::PrepareLighting(const Body* body, bool atmosphereLighting, bool interiorLighting) const {
    double ambient = 0.05, intensity = 1.0;
    if (atmosphereLighting)
        AtmosphereLightingAt(body, ambient, intensity);
    float s = 0;
    Color4ub interior(255, 255, 255, 255);
    // A body inside a station takes the station's interior light.
    if (interiorLighting) {
        for (Body* station : m_stations) {
            const double reach = station->GetClipRadius() + body->GetClipRadius();
            double share = 0;
            // The cheap test of the two bounding spheres comes first, in squares to save a root.
            // The first station that answers wins.
            if (reach * reach > station->GetPositionRelTo(body).LengthSqr() &&
                static_cast<const SpaceStation*>(station)->CalcInteriorLighting(body, interior, share)) {
                s = float(share);
                break;
            }
        }
    }
    // The interior share s replaces outside light: at s = 1 the ambient is full and the direct
    // lights are off.
    const float ambientP = float(ambient * (1 - s) + s);
    const double intensityP = intensity * (1 - s);
    float values[Graphics::Renderer::MAX_LIGHTS] = {};
    const size_t count = std::min<size_t>(m_lights.size(), Graphics::Renderer::MAX_LIGHTS);
    for (size_t i = 0; i < count; i++)
        values[i] = float(LightIntensityAt(int(i), body) * intensityP);
    auto channel = [&](uint8_t c) {
        // Blends the interior colour with white by s, then dims it. For 200 with s = 0.5 and
        // ambientP = 0.525: 100 + 127 = 227, which becomes 119.
        return uint8_t(int(float(int(float(c) * s) + int(255 * (1 - s))) * ambientP));
    };
    m_renderer->SetAmbientColor(Color4ub(channel(interior.r), channel(interior.g), channel(interior.b), 255));
    m_renderer->SetLightIntensity(uint32_t(count), values);
}

// Undoes PrepareLighting, whose settings would otherwise stay in the renderer for whatever is
// drawn next.
void Camera::RestoreLighting() const {
    m_renderer->SetAmbientColor(Color4ub(255, 255, 255, 255));
    m_renderer->SetLightIntensity(uint32_t(m_lightIntensities.size()), m_lightIntensities.data());
}
