#pragma once

#include <vector>

#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/Vector3.h"
#include "world/FrameId.h"

class Body;
class Space;
class SystemBody;
namespace Graphics {
class Material;
class MeshObject;
class Renderer;
} // namespace Graphics

// What bolts (Projectile) and beams (Beam) share besides their body
// (ShotBody): their drawing resources and drawing, the pieces of the mining
// rule and the physics step they interpolate over. Main thread only.
namespace Shot {

// An "unlit" additive material with one billboard texture; the caller holds
// the reference it gets.
Graphics::Material* MakeMaterial(Graphics::Renderer* r, const char* texture);
// Four lengthwise quads about the z axis, from the origin back to z = -1.
Graphics::MeshObject* MakeLengthMesh(Graphics::Renderer* r);
// Crosswise squares facing along z, one per (half side, z).
Graphics::MeshObject* MakeWidthMesh(Graphics::Renderer* r,
                                    const std::vector<std::pair<float, float>>& squares);
// Drops a reference taken by the makers above and clears the pointer.
template <typename T>
void Release(T*& p) {
    if (p)
        p->DecRefCount();
    p = nullptr;
}

// The two meshes of a shot whose axis runs from `from` towards `towards`
// (frame coordinates, through viewTransform), scaled to length and width
// and one metre more of each per 500 m of distance; each mesh's alpha falls
// with the angle it is seen at (and with `fade`), and a mesh of alpha 3 or
// less is skipped.
struct Look {
    Graphics::MeshObject* lengthMesh;
    Graphics::Material* lengthMaterial;
    Graphics::MeshObject* widthMesh;
    Graphics::Material* widthMaterial;
};
void Draw(Graphics::Renderer* r, const Look& look, const vector3d& viewCoords,
          const matrix4x4d& viewTransform, const vector3d& from, const vector3d& towards, float length,
          float width, float fade, Color4ub color);
// The alphas Draw gives the lengthwise and crosswise meshes when the view
// direction and the axis meet at |cosine| c.
void Alphas(float c, float length, float width, float fade, uint8_t& lengthAlpha, uint8_t& widthAlpha);

// The drawing resources all shots of one kind share: made by the kind's
// BuildModel (which frees the old ones first) and released by FreeModel
// before the renderer goes.
template <typename Kind>
class Model {
public:
    static void FreeModel() {
        Release(s_lengthMaterial);
        Release(s_widthMaterial);
        Release(s_lengthMesh);
        Release(s_widthMesh);
    }
    static inline Graphics::Material* s_lengthMaterial = nullptr;
    static inline Graphics::Material* s_widthMaterial = nullptr;
    static inline Graphics::MeshObject* s_lengthMesh = nullptr;
    static inline Graphics::MeshObject* s_widthMesh = nullptr;

protected:
    static Look GetLook() { return {s_lengthMesh, s_lengthMaterial, s_widthMesh, s_widthMaterial}; }
};

// The mining test of a shot at `pos` in `frame`: true when the frame's
// body is a planet and pos lies below its surface. `local` is the shot's
// position in the planet's own frame, which turns with the planet (a shot
// stays in the frame it was fired in, often the planet's non-rotating one):
// the surface and a container knocked off it lie there. d = |local| and h
// the surface's radius in that direction.
bool BelowSurface(FrameId frame, const vector3d& pos, Body*& planet, vector3d& local, double& d, double& h);
// An asteroid's system body (PLANET_ASTEROID), else null.
SystemBody* Asteroid(Body* planet);

} // namespace Shot

// Makes the cargo container of a mining hit on an asteroid at pos in frame:
// its cargo comes from WorldGame::MiningCargo (nothing without one),
// its velocity from three draws of Cv::rng (MiningContainerVelocity), and it
// joins the space.
void SpawnMiningContainer(Space& space, FrameId frame, SystemBody* asteroid, const vector3d& pos);
// The velocity of a mining container at pos from the draws r1, r2, r3 in
// [0, 1): (100 + 100 r3) m/s along pos / |pos| turned by r2 - 0.5 radians
// about the axis (r1, 1 - r1, 0) by Rodrigues' formula.
vector3d MiningContainerVelocity(const vector3d& pos, double r1, double r2, double r3);
