// Drawing a terrain body: its sphere at the camera's scale, stars scaled
// down by powers of 4 until they fit in the depth range.

#include <cmath>

#include "galaxy/SystemBody.h"
#include "graphics/Renderer.h"
#include "world/TerrainBody.h"
#include "world/WorldGame.h"

void TerrainBody::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                         const matrix4x4d& viewTransform) {
    matrix4x4d t = viewTransform;
    vector3d p = viewCoords;
    const double radius = GetSystemBody()->GetRadius();
    double r = radius;
    float nearZ = 0, farZ = 0;
    renderer->GetNearFarRange(nearZ, farZ);
    int reductions = 0;
    if (GetSystemBody()->GetSuperType() == SUPERTYPE_STAR) {
        double d = p.Length();
        // Shrinks the star until the distance to its visible edge is under half the far range; a
        // camera inside the radius skips this. With d = 1.5e11, a much smaller r and farZ = 1e7,
        // eight rounds bring d to about 2.3e6.
        while (r <= d) {
            if (0.5 * double(farZ) > std::sqrt(d * d - r * r))
                break;
            r *= 0.25;
            p = p * 0.25;
            d *= 0.25;
            reductions++;
        }
    }
    t.SetTranslate(vector3d(0.0));
    matrix3x3d rot;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            rot[row * 3 + col] = t[col * 4 + row];
    // The body's centre seen from the camera, in the body's own axes and in radii: at a distance
    // of 3r its length is 3. Its negative is the camera's position seen from the body.
    const vector3d c = rot.Transpose() * p / r;

    std::vector<TerrainSphere::Shadow> shadows;
    if (camera) {
        WorldGame::Get().CalcShadows(camera, this, 3, shadows);
        for (auto& s : shadows)
            s.centre = rot * s.centre;
    }
    matrix4x4d scale = matrix4x4d::Identity;
    scale[0] = scale[5] = scale[10] = r;
    t = t * scale;
    if (TerrainSphere* sphere = GetTerrainSphere())
        sphere->Render(renderer, t, -c, float(radius), shadows);
    matrix4x4d move = matrix4x4d::Identity;
    move.SetTranslate(c);
    t = t * move;
    SubRender(renderer, t, c);
    // The star's depths belong to the shrunken scale, and would hide nearer things drawn later at
    // true distance.
    if (reductions > 0)
        renderer->ClearDepthBuffer();
}
