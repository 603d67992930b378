/*
 * Extracts four normalised side planes from a combined matrix by adding or subtracting its rows,
 * then gives the last two slots a constant offset of 1.
 */
#include "terrain/SphereFrustum.h"

#include <cmath>

PatchFrustum SphereFrustum(const matrix4x4f& m) {
    PatchFrustum f;
    // Elements are stored column by column: row 3, column 1 is m[7].
    auto row = [&](int r, int i) { return double(m[i * 4 + r]); };
    const int rows[4] = {0, 0, 1, 1};
    const double signs[4] = {1, -1, 1, -1};
    for (int p = 0; p < 4; ++p) {
        double plane[4];
        for (int i = 0; i < 4; ++i)
            plane[i] = row(3, i) + signs[p] * row(rows[p], i);
        const double len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int i = 0; i < 4; ++i)
            f.planes[p][i] = len > 0 ? plane[i] / len : (i == 3 ? 1.0 : 0.0);
    }
    for (int p = 4; p < 6; ++p)
        f.planes[p][3] = 1.0;
    return f;
}
