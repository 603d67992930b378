// Drawing a planet's rings: a flat strip round the body, textured across its
// width, made on its first draw.
#include "galaxy/SystemBody.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "terrain/Planet.h"

#include <cmath>

void Planet::SubRender(Graphics::Renderer* renderer, const matrix4x4d& modelView, const vector3d&) {
    // No ring radius means no rings, so nothing is built for such a body.
    if (GetSystemBody()->ringsMaxRadius.v == 0)
        return;
    // The texture marks the rings as built; BuildRings makes the mesh and material in the same
    // call, so later draws skip straight to drawing.
    if (!m_ringTexture)
        BuildRings(renderer);
    if (!m_ringMesh || !m_ringMaterial)
        return;
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(modelView));
    renderer->DrawMesh(m_ringMesh.Get(), m_ringMaterial.Get());
}

void Planet::BuildRings(Graphics::Renderer* renderer) {
    const SystemBody* body = GetSystemBody();
    const float inner = float(body->ringsMinRadius.AsDouble());
    const float outer = float(body->ringsMaxRadius.AsDouble());
    Graphics::VertexArray strip(Graphics::POSITION | Graphics::UV0, 402);
    // 201 steps of two vertices fill the 402 reserved. Step 200 returns to the angle of step 0 and
    // closes the ring, but keeps its own u of 200 so the texture does not run backwards across the
    // last segment.
    for (int i = 0; i <= 200; ++i) {
        const float angle = float(i) / 200.0f * 2.0f * float(M_PI);
        const float s = std::sin(angle), c = std::cos(angle);
        // Positions are in body radii in the plane y = 0, so modelView has to carry the scale. At
        // i = 50 the angle is a quarter turn and the inner vertex is about (inner, 0, 0). The
        // second texture coordinate runs from 0 inside to 1 outside, along the 256 rows.
        strip.Add(vector3f(s * inner, 0.0f, c * inner), vector2f(float(i), 0.0f));
        strip.Add(vector3f(s * outer, 0.0f, c * outer), vector2f(float(i), 1.0f));
    }
    m_ringMesh.Reset(renderer->CreateMeshObjectFromArray(&strip, nullptr, Graphics::BUFFER_USAGE_STATIC));

    const RingTexels texels = MakeRingTexels(*body);
    // Four texels wide and 256 high, matching the 4096 bytes of RingTexels; repeat is needed
    // because u runs up to 200.
    const Graphics::TextureDescriptor desc{.dataSize = vector3f(4.0f, 256.0f, 1.0f),
                                           .sampleMode = Graphics::LINEAR_REPEAT,
                                           .generateMipmaps = true};
    m_ringTexture.Reset(renderer->CreateTexture(desc));
    m_ringTexture->Update(texels.data(), vector2f(4.0f, 256.0f), Graphics::TEXTURE_RGBA_8888, 0);

    Graphics::TextureBuilder noise("textures/ring_noise.png", Graphics::LINEAR_REPEAT, true, false, false,
                                   true, true);
    m_ringNoiseTexture.Reset(noise.GetOrCreateTexture(renderer, "model"));

    Graphics::MaterialDescriptor material;
    material.lighting = true;
    material.textures = 1;
    // Without culling the flat strip shows from above and below.
    const Graphics::RenderStateDesc state = Graphics::DepthWritingState(
        Graphics::BLEND_ALPHA_PREMULT, Graphics::PRIMITIVE_TRIANGLE_STRIP, Graphics::CULL_NONE);
    // Takes the vertex format from the mesh, so the mesh has to be created first.
    m_ringMaterial.Reset(renderer->CreateMaterial("planetrings", material, state, m_ringMesh->GetFormat()));
    m_ringMaterial->SetTexture(Graphics::NameHash("texture0"), m_ringTexture.Get());
    m_ringMaterial->SetTexture(Graphics::NameHash("texture1"), m_ringNoiseTexture.Get());
}
