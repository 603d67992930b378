// The glow around a star, drawn facing the camera before the star itself.

#include <cmath>

#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "graphics/Material.h"
#include "graphics/MaterialPrimer.h"
#include "graphics/RenderState.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"
#include "graphics/VertexFormat.h"
#include "world/Star.h"

// Fills the material and the mesh together, so callers need only test the mesh to know that both
// exist.
void Star::BuildHaloBuffer(Graphics::Renderer* renderer) {
    Graphics::MaterialDescriptor descriptor;
    descriptor.vertexColors = true;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLE_FAN);
    const uint32_t attribs = Graphics::POSITION | Graphics::DIFFUSE;
    m_haloMaterial.Reset(renderer->CreateMaterial("vtxColor", descriptor, state,
                                                  Graphics::VertexFormatDesc::FromAttribSet(attribs)));

    // Every star's glow has the same irregular rim.
    Random rand(0xabcd1234u);
    Graphics::VertexArray fan(attribs);
    // The centre has the star's colour and the rim has zero alpha, so blending across each
    // triangle makes the fade.
    fan.Add(vector3f(0.0f), GetSystemBody()->starColor);
    const Color4ub clear(0, 0, 0, 0);
    // Steps range from about 0.26 to 0.66 radians, giving roughly 10 to 24 rim points.
    for (float a = 0.0f; a < float(2 * M_PI); a += 0.26183f + 0.4f * float(rand.NextUnit()))
        fan.Add(vector3f(std::sin(a), std::cos(a), 0.0f), clear);
    // Repeats the rim point of a = 0, closing the fan.
    fan.Add(vector3f(0.0f, 1.0f, 0.0f), clear);
    m_haloMesh.Reset(renderer->CreateMeshObjectFromArray(&fan, nullptr, Graphics::BUFFER_USAGE_STATIC));
}

void Star::PrimeHalo(Graphics::Renderer* renderer) {
    if (!m_haloMesh)
        BuildHaloBuffer(renderer);
    // The attributes must match those the material was created with.
    Graphics::PrimeMaterial(renderer, m_haloMaterial.Get(), Graphics::POSITION | Graphics::DIFFUSE);
}

void Star::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                  const matrix4x4d& viewTransform) {
    // Within 1000 m of the camera at the same apparent size.
    vector3d p = viewCoords;
    double size = GetClipRadius();
    // Position and size shrink together: at 10000 m with size 8000, two rounds give 625 m and 500,
    // the same ratio of 0.8.
    while (p.Length() > 1000.0) {
        p = p * 0.25;
        size *= 0.25;
    }
    if (!m_haloMesh)
        BuildHaloBuffer(renderer);

    // z runs from the camera to the star, so the fan, flat in x and y, faces the camera from
    // wherever it is seen. The unscaled coordinates serve here, as only the direction counts.
    const vector3d z = viewCoords.Normalized();
    const vector3d x = vector3d(0.0, 1.0, 0.0).Cross(z).Normalized();
    const vector3d y = z.Cross(x);
    matrix4x4d m = matrix4x4d::Identity;
    const vector3d axes[3] = {x, y, z};
    for (int col = 0; col < 3; col++) {
        // The matrix is stored by columns, each axis filling one.
        m[col * 4 + 0] = axes[col].x * size;
        m[col * 4 + 1] = axes[col].y * size;
        m[col * 4 + 2] = axes[col].z * size;
    }
    m.SetTranslate(vector3d(double(float(p.x)), double(float(p.y)), double(float(p.z))));
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(m));
    renderer->DrawMesh(m_haloMesh.Get(), m_haloMaterial.Get());

    // The base gets the original coordinates, because it does its own scaling.
    TerrainBody::Render(renderer, camera, viewCoords, viewTransform);
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_STARS, 1);
}
