/*
 * Computes simplex noise at a point by summing the contributions of the four corners of the
 * tetrahedron that holds it. The point is skewed onto a cubic lattice to find its cell, the order
 * of its offsets picks the tetrahedron, and a table hash gives each corner a gradient. The tables
 * are constant and nothing is remembered between calls, so the result depends on the point alone.
 */
#include "terrain/Noise.h"

#include <cmath>
#include <cstdlib>

namespace {

// The permutation of the reference improved-noise implementation.
constexpr unsigned char Permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The permutation is stored twice over because the hash adds a cell index, a corner offset and a
// table value: at most 255 + 1 + 255 = 511, which needs no second wrap.
struct Tables {
    unsigned char perm[512];
    unsigned char permMod12[512];
    constexpr Tables() : perm(), permMod12() {
        for (int i = 0; i < 512; ++i) {
            perm[i] = Permutation[i & 255];
            permMod12[i] = (unsigned char)(perm[i] % 12);
        }
    }
};
constexpr Tables T;

constexpr double Grad[12][3] = {
    {1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
    {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
};

double Corner(int g, double x, double y, double z) {
    double t = 0.6 - x * x - y * y - z * z;
    // Without this cut the even power below would turn a negative t positive, and far corners
    // would contribute again.
    if (t <= 0.0)
        return 0.0;
    t *= t;
    return t * t * (Grad[g][0] * x + Grad[g][1] * y + Grad[g][2] * z);
}

} // namespace

int64_t NoiseFloor(double v) {
    // Beyond int64's range (or NaN) there is no lattice cell to find.
    if (!(std::fabs(v) < 9.0e18))
        return 0;
    // The cast truncates towards zero, hence the - 1 for negatives: -1.5 becomes -2.5 and then -2.
    return v > 0.0 ? int64_t(v) : int64_t(v - 1.0);
}

double SimplexNoise(const vector3d& p) {
    constexpr double F3 = 1.0 / 3.0;
    constexpr double G3 = 1.0 / 6.0;
    const double s = (p.x + p.y + p.z) * F3;
    const int64_t i = NoiseFloor(p.x + s), j = NoiseFloor(p.y + s), k = NoiseFloor(p.z + s);
    const double t = double(i + j + k) * G3;
    const double x0 = p.x - (double(i) - t), y0 = p.y - (double(j) - t), z0 = p.z - (double(k) - t);

    // Ranks the offsets to walk from the cell's origin to its far corner, largest axis first.
    // Offsets (0.5, 0.3, 0.1) make all three true, giving the corners (1, 0, 0) and then (1, 1,
    // 0).
    const bool A = y0 >= z0, B = y0 <= x0, C = z0 <= x0;
    const int i1 = B && C, j1 = A && !B, k1 = !A && !C;
    const int i2 = B || C, j2 = !B || A, k2 = !(A && C);

    const double x1 = x0 - i1 + G3, y1 = y0 - j1 + G3, z1 = z0 - k1 + G3;
    const double x2 = x0 - i2 + 2.0 * G3, y2 = y0 - j2 + 2.0 * G3, z2 = z0 - k2 + 2.0 * G3;
    // The last corner is one step along all axes, and its unskew term 3 x G3 is the 0.5 here.
    const double x3 = x0 - 1.0 + 0.5, y3 = y0 - 1.0 + 0.5, z3 = z0 - 1.0 + 0.5;

    // The mask also works for negative cells, -1 becoming 255; the gradients therefore repeat
    // every 256 cells along each axis.
    const int ii = int(i & 255), jj = int(j & 255), kk = int(k & 255);
    const unsigned char* perm = T.perm;
    const int g0 = T.permMod12[ii + perm[jj + perm[kk]]];
    const int g1 = T.permMod12[ii + i1 + perm[jj + j1 + perm[kk + k1]]];
    const int g2 = T.permMod12[ii + i2 + perm[jj + j2 + perm[kk + k2]]];
    const int g3 = T.permMod12[ii + 1 + perm[jj + 1 + perm[kk + 1]]];

    return 32.0 * (Corner(g0, x0, y0, z0) + Corner(g1, x1, y1, z1) + Corner(g2, x2, y2, z2) +
                   Corner(g3, x3, y3, z3));
}
