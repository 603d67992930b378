// A gas giant's materials and its drawing each frame.
#include "app/CvGlobals.h"
#include "graphics/Drawables.h"
#include "graphics/Graphics.h"
#include "graphics/MaterialPrimer.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "graphics/VertexFormat.h"
#include "terrain/GasGiant.h"
#include "terrain/GasGiantJobs.h"
#include "terrain/SphereFrustum.h"

#include <algorithm>

namespace {

// The vertices of the patch meshes.
constexpr uint32_t kGasPatchAttributes = Graphics::POSITION | Graphics::NORMAL;

matrix4x4d Translation(const vector3d& v) {
    matrix4x4d m = matrix4x4d::Identity;
    m.SetTranslate(v);
    return m;
}

} // namespace

// Without a renderer this returns with m_surfaceMaterial still null, which is why Render and
// PrimeMaterials test the pointer again after calling it. Without a sky sphere only
// m_atmosphereMaterial stays unset, and the giant is drawn without its sky.
void GasGiant::SetUpMaterials() {
    Graphics::Renderer* renderer = Cv::renderer;
    if (!renderer)
        return;
    // Kept in the member because both callers pass it on to SetMaterialParameters, so it has to be
    // worked out before their first use of the material.
    m_atmosphere = m_body->ComputeAtmosphere();
    Graphics::MaterialDescriptor desc;
    desc.lighting = true;
    desc.textures = 1;
    desc.quality = Graphics::MATERIAL_QUALITY_ATMOSPHERE | Graphics::MATERIAL_QUALITY_ECLIPSE;
    Graphics::RenderStateDesc state; // solid, back faces culled, depth on
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(kGasPatchAttributes);
    m_surfaceMaterial.Reset(renderer->CreateMaterial("gassphere_base", desc, state, format));
    Graphics::Texture* texture = m_finalTexture ? m_finalTexture.Get() : m_smallTexture.Get();
    m_surfaceMaterial->SetTexture(Graphics::NameHash("texture0"), texture);

    Graphics::Drawables::Sphere3D* sky = GetAtmosphereSphere();
    if (!sky)
        return;
    Graphics::MaterialDescriptor skyDesc;
    skyDesc.lighting = true;
    skyDesc.quality = Graphics::MATERIAL_QUALITY_ECLIPSE;
    // Culling is off so that the sphere's triangles show from inside the atmosphere as well as
    // from outside.
    const Graphics::RenderStateDesc skyState = Graphics::DepthTestedState(
        Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);
    m_atmosphereMaterial.Reset(
        renderer->CreateMaterial(SkyShader(), skyDesc, skyState, sky->GetVertexFormat()));
}

// Works on a giant with or without materials and leaves it as it was found: materials made here
// just for priming are dropped again at the end.
void GasGiant::PrimeMaterials(Graphics::Renderer* renderer) {
    const bool hadMaterials = bool(m_surfaceMaterial);
    if (!hadMaterials)
        SetUpMaterials();
    if (!m_surfaceMaterial)
        return;
    SetMaterialParameters(matrix4x4d::Identity, 1.0f, {}, m_atmosphere);
    // A texture's kind (mipmaps or none) is part of what the driver builds.
    const uint64_t texture0 = Graphics::NameHash("texture0");
    // Two passes, first a cube with no mip chain, then one with it. Four texels an edge are
    // enough, since the contents don't matter, only the kind.
    for (const bool painted : {false, true}) {
        const RefCountedPtr<Graphics::Texture> cube = GasGiantJobs::NewCubeTexture(renderer, 4, painted);
        if (painted)
            cube->BuildMipmaps(0);
        m_surfaceMaterial->SetTexture(texture0, cube.Get());
        Graphics::PrimeMaterial(renderer, m_surfaceMaterial.Get(), kGasPatchAttributes);
    }
    PrimeSkyMaterial(renderer);
    if (hadMaterials) {
        // The material was last given the 4-texel cube of the loop, so the giant's own texture has
        // to be bound again.
        m_surfaceMaterial->SetTexture(texture0, m_finalTexture ? m_finalTexture.Get() : m_smallTexture.Get());
    } else {
        // The first draw makes them with the textures there are then.
        m_surfaceMaterial.Reset();
        // Both go together: Render calls SetUpMaterials when the surface material is null, and
        // that call makes the two of them anew.
        m_atmosphereMaterial.Reset();
    }
}

void GasGiant::Render(Graphics::Renderer* renderer, const matrix4x4d& modelView, const vector3d& campos,
                      float radius, const std::vector<Shadow>& shadows) {
    if (!m_finalTexture && !HasPatches())
        CreateRootPatches();
    const matrix4x4d transform = modelView * Translation(-campos);
    // Has to come before the frustum is built, which reads this transform back from the renderer.
    // With the camera offset in it, the planes come out in the giant's own space, where the
    // patches' centroids lie.
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(transform));
    const PatchFrustum frustum = SphereFrustum(renderer->GetProjection() * renderer->GetTransform());
    if (!m_surfaceMaterial)
        SetUpMaterials();
    if (!m_surfaceMaterial)
        return;
    SetMaterialParameters(transform, radius, shadows, m_atmosphere);
    // The sky sphere is drawn 1% beyond the atmosphere's outer radius, and not at all for a giant
    // whose atmosphere has no density.
    if (m_atmosphere.density > 0 && m_atmosphereMaterial)
        DrawAtmosphereSurface(renderer, transform, campos, float(m_atmosphere.outerRadius * 1.01),
                              m_atmosphereMaterial);

    const Color4ub oldAmbient = renderer->GetAmbientColor();
    // Brighter close in, within a byte (and no division by 0).
    const double d2 = campos.LengthSqr();
    // Falls with the square of the distance from the centre: at distance 1 it is 25.5, cut to 25;
    // at 0.5 it is 102; from d2 = 0.1 inwards it stays at 255.
    const double a = d2 > 0 ? std::min(0.1 / d2 * 255.0, 255.0) : 255.0;
    const uint8_t level = uint8_t(std::clamp(int(a), 0, 255));
    renderer->SetAmbientColor(Color4ub(level, level, level, 255));

    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(modelView));
    for (const auto& patch : m_patches) {
        if (!patch || !patch->GetMesh())
            continue;
        const vector3d& c = patch->GetClipCentroid();
        bool outside = false;
        // The patch's bounding sphere is out of view once it lies wholly behind one plane. With a
        // radius of 0.9, a centroid 1.2 behind a plane gives -0.3 and the patch is skipped; 0.5
        // behind gives 0.4 and it is drawn.
        for (const auto& p : frustum.planes)
            outside = outside || p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] + patch->GetClipRadius() < 0;
        if (outside)
            continue;
        // Puts back the centroid that was taken off the vertices. The camera is subtracted from it
        // in double precision first, so the large parts cancel before the matrix is narrowed to
        // float.
        renderer->SetTransform(matrix4x4f::FromMatrix4x4d(modelView * Translation(c - campos)));
        renderer->DrawMesh(patch->GetMesh(), m_surfaceMaterial.Get());
        renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_PATCHES, 1);
    }
    renderer->SetAmbientColor(oldAmbient);
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_GASGIANTS, 1);
}
