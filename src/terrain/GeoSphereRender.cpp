// A terrain sphere's materials and its drawing each frame.

#include "app/CvGlobals.h"
#include "graphics/Drawables.h"
#include "graphics/Graphics.h"
#include "graphics/MaterialPrimer.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexFormat.h"
#include "terrain/GeoSphere.h"
#include "terrain/SphereFrustum.h"

#include <algorithm>
#include <cmath>

namespace {

// The vertices of the patch meshes.
constexpr uint32_t kGeoPatchAttributes =
    Graphics::POSITION | Graphics::NORMAL | Graphics::DIFFUSE | Graphics::UV0;

Graphics::Texture* DetailTexture(Graphics::Renderer* renderer, const char* file) {
    Graphics::TextureBuilder builder(file, Graphics::LINEAR_REPEAT, true, false, false, true, true);
    return builder.GetOrCreateTexture(renderer, "model");
}

} // namespace

// Without a renderer nothing changes, so PrimeMaterials and Render test m_surfaceMaterial again
// after calling this. A later call replaces the materials and recomputes the atmosphere.
void GeoSphere::SetUpMaterials() {
    Graphics::Renderer* renderer = Cv::renderer;
    if (!renderer)
        return;
    // The atmosphere comes first, because its density picks a quality flag of the terrain material
    // below.
    m_atmosphere = m_body->ComputeAtmosphere();
    Graphics::RenderStateDesc state; // solid, back faces culled, depth on
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(kGeoPatchAttributes);
    Graphics::MaterialDescriptor desc;
    if (m_body->GetSuperType() == SUPERTYPE_STAR) {
        m_surfaceMaterial.Reset(renderer->CreateMaterial("geosphere_star", desc, state, format));
    } else {
        const uint32_t effects = m_terrain ? m_terrain->surfaceEffects : 0;
        // Lava is tested before water, so a terrain with both bits gets 6, one with water alone
        // gets 7, and one with neither, or no terrain at all, gets 5.
        desc.effect = (effects & TerrainEffect::Lava) ? 6 : (effects & TerrainEffect::Water) ? 7 : 5;
        desc.lighting = true;
        desc.quality = Graphics::MATERIAL_QUALITY_ECLIPSE |
                       (m_atmosphere.density > 0 ? Graphics::MATERIAL_QUALITY_ATMOSPHERE : 0);
        m_surfaceMaterial.Reset(renderer->CreateMaterial("geosphere_terrain", desc, state, format));
        m_highTexture.Reset(DetailTexture(renderer, "textures/high.dds"));
        m_lowTexture.Reset(DetailTexture(renderer, "textures/low.dds"));
        m_surfaceMaterial->SetTexture(Graphics::NameHash("texture0"), m_highTexture.Get());
        m_surfaceMaterial->SetTexture(Graphics::NameHash("texture1"), m_lowTexture.Get());
    }
    // Stars come through here as well; a body without an atmosphere sphere is turned away inside
    // the call.
    CreateSkyMaterial();
}

// When the renderer or the atmosphere sphere is absent this returns early and an existing sky
// material stays in place.
void GeoSphere::CreateSkyMaterial() {
    Graphics::Renderer* renderer = Cv::renderer;
    Graphics::Drawables::Sphere3D* sky = GetAtmosphereSphere();
    if (!renderer || !sky)
        return;
    Graphics::MaterialDescriptor desc;
    desc.effect = 8;
    desc.lighting = true;
    desc.quality = Graphics::MATERIAL_QUALITY_ECLIPSE;
    // Culling the front faces leaves the far side of the shell, which is in view whether the
    // camera is inside or outside it.
    const Graphics::RenderStateDesc state = Graphics::DepthTestedState(
        Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_FRONT);
    m_atmosphereMaterial.Reset(renderer->CreateMaterial(SkyShader(), desc, state, sky->GetVertexFormat()));
}

void GeoSphere::PrimeMaterials(Graphics::Renderer* renderer) {
    if (!m_surfaceMaterial)
        SetUpMaterials();
    // SetUpMaterials works on Cv::renderer, not on the renderer passed in here, and may have made
    // nothing.
    if (!m_surfaceMaterial)
        return;
    // Identity, radius 1 and no shadows only fill the parameters for priming; Render sets the real
    // ones before it draws.
    SetMaterialParameters(matrix4x4d::Identity, 1.0f, {}, m_atmosphere);
    Graphics::PrimeMaterial(renderer, m_surfaceMaterial.Get(), kGeoPatchAttributes);
    PrimeSkyMaterial(renderer);
}

void GeoSphere::Render(Graphics::Renderer* renderer, const matrix4x4d& modelView, const vector3d& campos,
                       float radius, const std::vector<Shadow>& shadows) {
    // The camera position is stored before the stage test, so a sphere that cannot draw yet has it
    // too.
    m_campos = campos;
    m_hasCampos = true;
    if (m_initStage < 3)
        return;
    matrix4x4d toCamera = matrix4x4d::Identity;
    toCamera.SetTranslate(-campos);
    // Takes coordinates centred on the sphere to the view: a point at campos lands on the origin
    // of modelView, the sphere's centre on -campos.
    const matrix4x4d transform = modelView * toCamera;
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(transform));
    // The matrix is read back from the renderer, so SetTransform has to come before this line. The
    // frustum is then built for sphere-centred coordinates.
    m_frustum = SphereFrustum(renderer->GetProjection() * renderer->GetTransform());
    if (!m_surfaceMaterial)
        SetUpMaterials();
    if (!m_surfaceMaterial)
        return;
    SetMaterialParameters(transform, radius, shadows, m_atmosphere);

    const Color4ub oldAmbient = renderer->GetAmbientColor();
    if (m_body->GetSuperType() == SUPERTYPE_STAR) {
        renderer->SetAmbientColor(Color4ub(51, 51, 51, 255));
        Color4ub c = m_body->starColor;
        // The alpha of the star's colour is not used; emission is set as opaque.
        c.a = 255;
        m_surfaceMaterial->emissive = c;
    } else {
        // Brighter close to the ground, within a byte (and no division by 0).
        const double d2 = campos.LengthSqr();
        // Falls with the square of the distance from the centre: at length 1 it is 25.5, giving
        // level 25, and at length 2 it is 6.375, giving 6.
        const double a = d2 > 0 ? 0.1 / d2 * 255.0 : 255.0;
        // The minimum is taken before the cast, since a tiny d2 gives a value too large for an
        // int.
        const uint8_t level = uint8_t(std::clamp(int(std::min(a, 255.0)), 0, 255));
        renderer->SetAmbientColor(Color4ub(level, level, level, 255));
    }
    // The patches are given modelView and m_campos separately, so the camera offset set for the
    // frustum is taken out again.
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(modelView));
    RenderPatches(renderer, modelView);
    renderer->SetAmbientColor(oldAmbient);
    // The sky goes on after the ground: its shell lies beyond the ground
    // wherever both cover a pixel, so the ground's depth turns the shell's
    // fragments there away (unshaded where depth is tested before shading),
    // and the sky adds its light only where it shows, as under the ground.
    if (m_atmosphereMaterial && m_atmosphere.density > 0)
        DrawAtmosphereSurface(renderer, transform, campos, float(m_atmosphere.outerRadius * 1.02),
                              m_atmosphereMaterial);
    // What is drawn after the sphere finds the transform the ground left.
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(modelView));
    // The early returns above skip this, so only spheres that got as far as drawing are counted.
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_PLANETS, 1);
}

// Both ways of drawing use the m_campos and m_frustum that Render has just stored, and both need
// all six roots to exist.
void GeoSphere::RenderPatches(Graphics::Renderer* renderer, const matrix4x4d& modelView) {
    const int flags = GetDebugFlags();
    if (flags & 2)
        renderer->SetWireFrameMode(true);
    if (flags & 1) {
        for (auto& root : m_roots)
            root->GatherVisibleLeaves(m_visiblePatches, renderer, m_campos, m_frustum);
        // Only the distance is compared; leaves at equal distance may come out in either order.
        std::sort(m_visiblePatches.begin(), m_visiblePatches.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [distance, patch] : m_visiblePatches)
            patch->DrawLeaf(renderer, m_campos, modelView, m_surfaceMaterial.Get());
        // The list holds plain pointers to patches, so it is emptied before a patch can be freed;
        // the vector keeps its storage for the next frame.
        m_visiblePatches.clear();
    } else {
        GeoPatch::RenderNearestFirst(m_roots, renderer, m_campos, modelView, m_frustum,
                                     m_surfaceMaterial.Get());
    }
    if (flags & 2)
        renderer->SetWireFrameMode(false);
}
