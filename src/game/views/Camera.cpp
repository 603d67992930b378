#include "game/views/Camera.h"

#include "galaxy/SystemBody.h"
#include "game/views/Background.h"
#include "game/views/ViewMath.h"
#include "graphics/Graphics.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/SfxManager.h"
#include "world/Space.h"
#include "world/TerrainBody.h"
#include "world/WorldGame.h"

#include <SDL_mutex.h>

#include <algorithm>
#include <cmath>

Camera::Camera(RefCountedPtr<CameraContext> context, Graphics::Renderer* renderer)
    : m_context(std::move(context)), m_renderer(renderer) {
    using namespace Graphics;
    m_lights.reserve(4);
    MaterialDescriptor desc;
    desc.textures = 1;
    const RenderStateDesc rsd = DepthTestedState(BLEND_ALPHA_ONE, PRIMITIVE_POINTS);
    m_billboardMaterial.Reset(renderer->CreateMaterial("billboards", desc, rsd,
                                                       VertexFormatDesc::FromAttribSet(POSITION | NORMAL)));
    if (m_billboardMaterial) {
        TextureBuilder builder("textures/planet_billboard.dds", LINEAR_CLAMP, true, false, false, true,
                               false);
        m_billboardMaterial->SetTexture(NameHash("texture0"),
                                        builder.GetOrCreateTexture(renderer, "billboard"));
    }
}

Camera::~Camera() = default;

void Camera::CollectBodies(Space* space) {
    m_visible.clear();
    m_stations.clear();
    m_space = space ? space : World::CurrentSpace();
    const FrameId camFrame = m_context->GetTempFrame();
    if (!m_space || !camFrame.valid())
        return;
    const Frustum& frustum = m_context->GetFrustum();
    const float height = float(m_renderer->GetWindowHeight());
    for (Body* b : m_space->GetBodies()) {
        if (b->GetFlags() & Body::FLAG_DRAW_EXCLUDE)
            continue;
        const Frame* f = Frame::GetFrame(b->GetFrame());
        if (!f)
            continue;
        VisibleBody vb;
        vb.body = b;
        const matrix3x3d R = f->GetInterpOrientRelTo(camFrame);
        const vector3d T = f->GetInterpPositionRelTo(camFrame);
        vb.viewCoords = R * b->GetInterpPosition() + T;
        vb.viewTransform = ToMatrix4x4(R, T);
        const double r = b->GetClipRadius();
        if (frustum.IsSphereOutside(vb.viewCoords, r, 5))
            continue;
        vb.camDist = vb.viewCoords.Length();
        vb.bodyFlags = b->GetFlags();
        const float s = float(height * 2.0 * r / (Graphics::GetFovFactor() * vb.camDist));
        if (b->IsType(OBJECT_TERRAINBODY)) {
            if (s < 8.0f) {
                vb.billboard = true;
                const double scale = std::min(1.0, double(m_context->GetZFar()) / vb.camDist - 0.000001);
                vb.billboardPos = vector3f(vb.viewCoords * scale);
                vb.billboardSize = std::max(s, 1.0f);
            }
        } else if (!(s >= 2.0f)) {
            continue;
        }
        const Body* astro = f->GetBody();
        if (astro && astro->GetType() == OBJECT_PLANET && b->IsType(OBJECT_MODELBODY)) {
            double pressure = 0, density = 0;
            static_cast<const TerrainBody*>(astro)->GetAtmosphericState(b->GetPosition().Length(), pressure,
                                                                        density);
            vb.atmosphereLighting = pressure > 0 || density > 0;
        }
        vb.interiorLighting = b->IsType(OBJECT_SHIP);
        m_visible.push_back(vb);
        if (b->IsType(OBJECT_SPACESTATION))
            m_stations.push_back(b);
    }
    std::stable_sort(m_visible.begin(), m_visible.end(), [](const VisibleBody& a, const VisibleBody& b) {
        const bool lateA = a.bodyFlags & Body::FLAG_DRAW_LAST, lateB = b.bodyFlags & Body::FLAG_DRAW_LAST;
        if (lateA != lateB)
            return lateB;
        return a.camDist > b.camDist;
    });
}

void Camera::CollectLights(uint32_t frameId) {
    if (m_lights.size() > 3)
        return;
    const Frame* f = Frame::GetFrame(frameId);
    if (!f)
        return;
    const SystemBody* sb = f->GetSystemBody();
    if (sb && !f->IsRotFrame() && sb->GetSuperType() == SUPERTYPE_STAR) {
        const vector3d pos = f->GetPositionRelTo(m_context->GetTempFrame());
        Color4ub c = sb->starColor;
        c.a = 0;
        SceneLight light;
        light.body = f->GetBody();
        light.light = Graphics::Light(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(pos), c, c);
        light.light.intensity = 1.0f;
        m_lights.push_back(light);
    }
    const std::vector<FrameId> children = f->GetChildren();
    for (FrameId child : children)
        CollectLights(child);
}

void Camera::DrawScene(const Body* excluded) {
    using namespace Graphics;
    const FrameId camFrame = m_context->GetTempFrame();
    m_renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
    if (!m_space || !camFrame.valid())
        return;
    const FrameId root = m_space->GetRootFrame();
    matrix4x4d M;
    Frame::GetFrameTransform(root, camFrame, M);

    m_lights.clear();
    CollectLights(root);
    if (m_lights.empty()) {
        SceneLight light;
        light.light = Light(Light::LIGHT_DIRECTIONAL, vector3f(0.0f), Color4ub(255, 255, 255, 255),
                            Color4ub(255, 255, 255, 255));
        m_lights.push_back(light);
    }

    m_bgIntensity = 1.0f;
    const Frame* cam = Frame::GetFrame(camFrame);
    const Frame* parent = cam ? Frame::GetFrame(cam->GetParent()) : nullptr;
    if (parent && parent->IsRotFrame() && parent->GetBody() && parent->GetBody()->IsType(OBJECT_PLANET)) {
        const auto* planet = static_cast<const TerrainBody*>(parent->GetBody());
        const vector3f p(planet->GetInterpPositionRelTo(camFrame));
        const float d = p.Length();
        double pressure = 0, density = 0;
        planet->GetAtmosphericState(d, pressure, density);
        if (pressure >= 0.001 && d > 0) {
            const vector3f up = -p / d;
            Space* space = m_space;
            const Body* player = WorldGame::Get().Player(space->GetGame());
            float sum = 0;
            for (size_t i = 0; i < m_lights.size(); i++) {
                const vector3f L = m_lights[i].light.position.Normalized();
                const float lum = m_lights[i].light.diffuse.GetLuminance() / 255.0f;
                const float e = player ? LightIntensityAt(int(i), player) : 1.0f;
                sum += e * std::max(L.Dot(up), 0.0f) * lum;
            }
            const float b = std::clamp(sum, 0.0f, 1.0f);
            const float g =
                1.0f - std::min(std::pow(float(density), 0.25f), 1.0f) * (std::pow(b, 0.25f) + 0.3f);
            m_bgIntensity = std::clamp(g, 0.0f, 1.0f);
        }
    }
    if (Background::Container* bg = Background::ForSpace(m_space)) {
        // The background lies at infinity: only the camera's turn moves it.
        matrix4x4d rot = M;
        rot.SetTranslate(vector3d(0.0));
        bg->SetIntensity(m_bgIntensity);
        bg->Draw(rot);
    }

    std::vector<Light> lights;
    for (const SceneLight& l : m_lights)
        lights.push_back(l.light);
    m_renderer->SetLights(uint32_t(lights.size()), lights.data());
    m_lightIntensities.clear();
    for (size_t i = 0; i < lights.size(); i++)
        m_lightIntensities.push_back(m_renderer->GetLight(uint32_t(i)).intensity);

    VertexArray billboards(POSITION | NORMAL);
    for (const VisibleBody& vb : m_visible) {
        if (vb.body == excluded)
            continue;
        if (vb.billboard) {
            billboards.Add(vb.billboardPos, vector3f(0.0f, 0.0f, vb.billboardSize));
        } else {
            PrepareLighting(vb.body, vb.atmosphereLighting, vb.interiorLighting);
            vb.body->Render(m_renderer, this, vb.viewCoords, vb.viewTransform);
        }
    }
    RestoreLighting();
    if (!billboards.IsEmpty() && m_billboardMaterial) {
        Renderer::MatrixTicket ticket(m_renderer);
        m_renderer->SetTransform(matrix4x4f::Identity);
        m_renderer->DrawBuffer(&billboards, m_billboardMaterial.Get());
    }
    SfxManager::RenderAll(m_renderer, root, camFrame);
}
