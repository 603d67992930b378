#pragma once

#include "core/RefCounted.h"
#include "graphics/Material.h"
#include "graphics/VertexBuffer.h"
#include "world/TerrainBody.h"

// The body of a star: a terrain body whose physical radius is its largest
// feature radius and whose clip radius takes in its glow, a fan that fades
// from the star's colour to nothing, made on the first draw with the
// renderer that draws it. Main thread only.
class Star : public TerrainBody {
public:
    explicit Star(SystemBody* sbody);
    Star(const nlohmann::json& obj, Space* space);

    PhysicsObjectType GetType() const override { return OBJECT_STAR; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_STAR || TerrainBody::IsType(t); }
    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    // Draws the glow's material once where nothing shows, making the glow
    // first if need be (Graphics::PrimeMaterial): the first frame that shows
    // a star's glow, in this system or the next, does not have the graphics
    // driver build its code. Into the render target the world is drawn into.
    void PrimeHalo(Graphics::Renderer* renderer);

private:
    void InitStar();
    void BuildHaloBuffer(Graphics::Renderer* renderer);

    RefCountedPtr<Graphics::Material> m_haloMaterial;
    RefCountedPtr<Graphics::MeshObject> m_haloMesh;
};
