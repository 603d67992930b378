// Bare rock of airless and barren bodies in height bands, with ice by
// latitude; asteroid rock; rock banded by height.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// The rock colour shared by Rock and Rock2: mineral darkened by ice that
// follows latitude and the body's ices.
vector3d IcedRock(const Terrain& t, const vector3d& p, double s) {
    // A definition built on the spot: four octaves at frequency 2s, so the pattern tightens with
    // height and does not depend on the body's own definitions.
    const double S4 = OctaveSum(FracDef{0.0, 2.0 * s, 2.0, 4}, 0.05, p);
    const double ice = 2.0 - t.iceCover;
    // The inner expression reduces to S4, so J is S4 scaled by 1 - y², which is 0 at the poles,
    // and by ice squared: an iceCover of 0 gives a factor of 4, an iceCover of 1 a factor of 1.
    const double J = (1.0 - p.y * p.y) * ((2.0 * (S4 + 1.0) * 0.5 - 1.0) * ice * ice);
    return lerp(t.tintMetal[2], t.tintMetalDark[4], clamp01(J));
}

// The band of s in (0, 0.1], (0.1, 0.2] ... above 0.9 (0..9), for s > 0.
int BandOf(double s) {
    // Highest edge first, since the first hit decides: s = 0.35 stops at 0.3, where i is 6, and
    // gives band 3. An s equal to an edge belongs to the band below it.
    static constexpr double Lower[] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
    for (int i = 0; i < 9; ++i)
        if (s > Lower[i])
            return 9 - i;
    return 0;
}

// The band colour: a ramp between fixed colours within each band.
vector3d BandColour(const Terrain& t, double s, const vector3d& R, bool rock2) {
    // The same edges as in BandOf, but rising, so that Lower[band] is where the band starts; the
    // two tables must change together.
    static constexpr double Lower[] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    const vector3d* m = t.tintMetal;
    const vector3d* d = t.tintMetalDark;
    const int band = BandOf(s);
    // Bands are 0.1 wide, hence the factor 10: s = 0.35 gives 0.5. The top band has no upper edge
    // and stays at its end colour from s = 1.
    const double ramp = clamp01((s - Lower[band]) * 10.0);
    // Bands 5 and 6 share this colour, one ending in it and the other starting from it, so both
    // must use the same choice.
    const vector3d& upper = rock2 ? m[0] : m[1];
    switch (band) {
    case 0:
        return lerp(d[0], R, ramp);
    case 1:
        return lerp(R, m[1], ramp);
    case 2:
        return lerp(m[1], R, ramp);
    case 3:
        return lerp(R, d[3], ramp);
    case 4:
        return lerp(d[3], R, ramp);
    case 5:
        return lerp(R, upper, ramp);
    case 6:
        return lerp(upper, m[4], ramp);
    case 7:
        return lerp(m[4], R, ramp);
    case 8:
        return lerp(R, m[5], ramp);
    default:
        return lerp(m[5], R, ramp);
    }
}

} // namespace

vector3d TerrainColorRock2::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    const double s = height * t.invMaxHeightRatio * 0.5;
    // Written as a negation so that NaN is caught along with zero and negative heights; BandOf and
    // the ramps need s above 0.
    if (!(s > 0.0))
        return t.tintMetalDark[0];
    // Steep faces show tintMetal[0] and level ground the bands. A dot product of 0.9 gives 0.9 to
    // the sixth, about 0.53.
    return lerp(t.tintMetal[0], BandColour(t, s, IcedRock(t, p, s), true), Flatness(p, n, 6));
}

vector3d TerrainColorRock::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    const double s = height * t.invMaxHeightRatio * 0.5;
    if (!(s > 0.0))
        return t.tintMetalDark[0];
    const FracDef* f = t.fracDefs;
    const vector3d* m = t.tintMetal;
    const double F = clamp01(FbmNoise(f[0], 0.65, p));
    // This class's Setup writes no definitions, so f[0], f[1] and f[5] hold whatever was set
    // elsewhere, and Kc scales directly with the amplitude of f[5].
    const double Kr = clamp01(RidgedNoise(f[0], 0.55, p) * FbmNoise(f[1], 0.6, p) * 0.6);
    const double Kc = clamp01(SqrtNoise(f[1], 0.5, p) * 0.1 * FbmNoise(f[1], 0.5, p) * f[5].amplitude);
    struct Mix {
        double c, k;
        const vector3d& target;
    };
    // Indexed by BandOf, so entry i belongs to band i and there must be ten. The targets are
    // references into the terrain's tints and are used only within this call.
    const Mix mixes[10] = {{F, Kc, m[0]}, {Kr, Kc, m[3]}, {F, Kr, m[0]},  {Kr, Kc, t.tintMetalDark[6]},
                           {F, Kc, m[3]}, {Kr, F, m[0]},  {Kr, Kc, m[3]}, {F, Kc, m[0]},
                           {F, Kc, m[0]}, {F, Kc, m[0]}};
    const Mix& mix = mixes[BandOf(s)];
    const vector3d A = BandColour(t, s, IcedRock(t, p, s), false);
    const vector3d C = lerp(A, m[0], mix.c);
    const vector3d X = lerp(A, mix.target, mix.k);
    // Steep ground gets C and level ground X. The power of 20 is strict: a dot product of 0.9
    // leaves only about 0.12 of X.
    return lerp(C, X, Flatness(p, n, 20));
}

vector3d TerrainColorAsteroid::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    const vector3d* m = t.tintMetal;
    const vector3d* g = t.tintGrey;
    const double w = height * t.invMaxHeightRatio;
    const double s = 0.5 * w;
    const double S12 = OctaveSum(FracDef{0.0, w, 2.0, 12}, 0.5, p);
    // This reduces to 4 x S12 x (1 - y²), so at the equator u is already full at S12 = 0.25.
    const double u = clamp01((1.0 - p.y * p.y) * (2.0 * (S12 + 1.0) * 0.5 - 1.0) * 2.0 * 2.0);
    const double E = clamp01(s);
    const double L = Flatness(p, n, 6);
    // s is half the relative height, so this is the lowest 4 percent of the relief, together with
    // everything below zero.
    if (s <= 0.02)
        return lerp(m[1], lerp(lerp(m[0], g[3], u), {1.5, 1.35, 1.3}, E), L);
    return lerp(g[1], lerp(lerp(g[0], g[2], u), m[3], E), L);
}

vector3d TerrainColorBandedRock::Color(const Terrain& t, const vector3d& p, double height,
                                       const vector3d& n) {
    const vector3d* m = t.tintMetal;
    // The noise sees only the height, so equal heights share a colour all round the body. A height
    // change of 0.0001 moves the sample by a whole unit, which makes the bands thin.
    const double c = clamp01(std::fabs(SimplexNoise(vector3d(10000.0 * height, 0.0, 0.0))));
    return lerp(lerp(m[0], m[1], c), m[2], Flatness(p, n, 6));
}
