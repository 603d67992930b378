/*
 * Turns a patch's data grid into mesh vertices placed relative to its bound centre. The interior
 * is filled first, which also finds the lowest height; the skirt then hangs from that height and
 * borrows its other attributes from the interior, and the corners copy finished skirt vertices.
 * This order cannot be changed.
 */
#include "terrain/PatchMesh.h"

#include "terrain/GeoPatch.h"
#include "terrain/PatchGeometry.h"

#include <algorithm>
#include <cfloat>

namespace {

// Narrows to float only after the callers have subtracted the bound centre in double, which keeps
// precision on small patches.
void SetPosition(GeoPatchVertex& v, const vector3d& p) {
    v.position[0] = float(p.x);
    v.position[1] = float(p.y);
    v.position[2] = float(p.z);
}

// Everything but the position, from a neighbouring interior vertex.
void CopyAttributes(GeoPatchVertex& to, const GeoPatchVertex& from) {
    std::copy(from.normal, from.normal + 3, to.normal);
    std::copy(from.colour, from.colour + 4, to.colour);
    std::copy(from.uv, from.uv + 2, to.uv);
}

} // namespace

double FillPatchVertices(const vector3d corners[4], const vector3d& boundCentre, const GeoPatchData& data,
                         double step, double boundRadius, GeoPatchVertex* out) {
    const int n = data.n;
    const int e = n + 2;
    double hmin = DBL_MAX;
    for (int r = 1; r <= e - 2; ++r) {
        for (int q = 1; q <= e - 2; ++q) {
            // The mesh index is one ahead of the data index in both directions, because row and
            // column 0 belong to the skirt.
            const int k = (r - 1) * n + (q - 1);
            const double x = (q - 1) * step, y = (r - 1) * step;
            const double h = data.heights[k];
            hmin = std::min(hmin, h);
            const vector3d position = PatchDirection(corners, x, y) * (h + 1.0) - boundCentre;
            boundRadius = std::max(boundRadius, position.Length());
            GeoPatchVertex& v = out[r * e + q];
            SetPosition(v, position);
            const vector3f normal = data.normals[k].Normalized();
            v.normal[0] = normal.x;
            v.normal[1] = normal.y;
            v.normal[2] = normal.z;
            const Color3ub& c = data.colours[k];
            v.colour[0] = c.r;
            v.colour[1] = c.g;
            v.colour[2] = c.b;
            v.colour[3] = 255;
            v.uv[0] = float(1.0 - x);
            v.uv[1] = float(y);
        }
    }
    // One radius for the whole skirt: a lowest height of 0.002 gives 1.002 * 0.999995, about
    // 1.001995.
    const double skirt = (hmin + 1.0) * 0.999995;
    auto skirtVertex = [&](int r, int q, double x, double y, int fromR, int fromQ) {
        GeoPatchVertex& v = out[r * e + q];
        SetPosition(v, PatchDirection(corners, x, y) * skirt - boundCentre);
        CopyAttributes(v, out[fromR * e + fromQ]);
    };
    for (int r = 1; r <= e - 2; ++r) {
        skirtVertex(r, 0, -step, (r - 1) * step, r, 1);
        // The far side lies one step past the edge: with n = 5, e - 2 = 5 and 5 * 0.25 = 1.25.
        skirtVertex(r, e - 1, (e - 2) * step, (r - 1) * step, r, e - 2);
    }
    for (int q = 1; q <= e - 2; ++q) {
        skirtVertex(0, q, (q - 1) * step, -step, 1, q);
        skirtVertex(e - 1, q, (q - 1) * step, (e - 2) * step, e - 2, q);
    }
    out[0] = out[1];
    out[e - 1] = out[e - 2];
    out[(e - 1) * e] = out[(e - 2) * e];
    out[(e - 1) * e + e - 1] = out[(e - 2) * e + e - 1];
    return boundRadius;
}
