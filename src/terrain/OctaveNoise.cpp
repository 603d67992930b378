/*
 * Builds the terrain's noise functions from SimplexNoise. OctaveSum adds weighted octaves, and the
 * Fbm, ridged, billow and square-root variants only reshape its total. The canyon and river bands
 * pass such a total through a piecewise profile that is 1 almost everywhere and dips to 0 in a
 * narrow range, while craters and cones read their profile straight from the absolute value of
 * single noise samples. Feature functions scale by def.amplitude; the plain noise functions leave
 * it to their callers.
 */
#include "terrain/Noise.h"

#include <cmath>

namespace {

// The canyon shape of the A and B bands: 0 over (0.71, 0.72], ramps on
// either side, 1 elsewhere.
double CanyonShapeAB(double n) {
    if (n > 0.73)
        return 1.0;
    // Each test relies on the ones above having failed. The ramp climbs from 0 to 1 as n grows: n
    // = 0.725 gives 0.5, as does 0.705 on the other side.
    if (n > 0.72)
        return (n - 0.72) / (0.73 - 0.72);
    if (n > 0.71)
        return 0.0;
    if (n > 0.70)
        return 1.0 - (n - 0.70) / (0.71 - 0.70);
    return 1.0;
}

// The C band's V-shaped dip without a flat floor.
double CanyonShapeC(double n) {
    if (n > 0.72)
        return 1.0;
    if (n > 0.715)
        return (n - 0.715) / (0.72 - 0.715);
    if (n > 0.71)
        return 1.0 - (n - 0.71) / (0.715 - 0.71);
    return 1.0;
}

// Scales the point up front and doubles the frequency per octave, so def.lacunarity has no effect
// on the bands.
double FbmBand(const FracDef& def, double r, const vector3d& p) {
    return FbmNoiseN(def.octaves, r, 2.0, p * def.frequency);
}
double RidgedBand(const FracDef& def, double r, const vector3d& p) {
    return RidgedNoiseN(def.octaves, r, 2.0, p * def.frequency);
}

// Shared loop of the two cone functions: every octave samples the same
// frequency, only the weight changes.
double Cones(const FracDef& def, const vector3d& p, double top, double ramp, double rise, double damp,
             double gain) {
    double sum = 0.0, a = def.amplitude;
    for (int i = 0; i < def.octaves; ++i) {
        // n is the same in every octave, so all octaves take the same branch and the weights
        // simply add up.
        const double n = std::fabs(SimplexNoise(p * def.frequency));
        // Above top nothing is added, which leaves the crater in the middle of the cone.
        if (n > top) {
        } else if (n > ramp) {
            // The inner wall: a full a at ramp, falling in a straight line to 0 at top.
            sum += a * ((top - ramp) - (n - ramp)) / (top - ramp);
        } else if (n > rise) {
            // The outer flank rises with the square of v, shallow at the foot and steep near the
            // rim, and meets the inner wall at a full a.
            const double v = (n - rise) / (ramp - rise);
            sum += v * v * a;
        } else if (n > damp) {
            sum *= (rise - n) / (rise - damp);
        }
        a *= gain;
    }
    return sum;
}

} // namespace

double OctaveSum(const FracDef& def, double r, const vector3d& p) {
    double sum = 0.0, frequency = def.frequency, weight = r;
    for (int i = 0; i < def.octaves; ++i) {
        sum += weight * SimplexNoise(p * frequency);
        frequency *= def.lacunarity;
        weight *= r;
    }
    return sum;
}

// Maps a sum in -1..1 to 0..1. With r = 0.5 the weights 0.5, 0.25, 0.125 stay below 1 in total; a
// larger r such as 0.585 can pass 1 after a few octaves, and then so can the result. Zero octaves
// give 0.5.
double FbmNoise(const FracDef& def, double r, const vector3d& p) {
    return (OctaveSum(def, r, p) + 1.0) * 0.5;
}

// The crest, value 1, lies where the octave sum crosses zero; squaring narrows it.
double RidgedNoise(const FracDef& def, double r, const vector3d& p) {
    const double n = 1.0 - std::fabs(OctaveSum(def, r, p));
    return n * n;
}

double RidgedNoise3(const FracDef& def, double r, const vector3d& p) {
    // Works on a copy so that the caller's definition keeps its own octave count. The result is
    // not squared, unlike RidgedNoise.
    FracDef three = def;
    three.octaves = 3;
    return 1.0 - std::fabs(OctaveSum(three, r, p));
}

double BillowNoise(const FracDef& def, double r, const vector3d& p) {
    // Comes to twice the absolute sum, so it is never negative: a sum of -0.3 gives 0.6.
    return (2.0 * std::fabs(OctaveSum(def, r, p)) - 1.0) + 1.0;
}

double SqrtNoise(const FracDef& def, double r, const vector3d& p) {
    // Rises steeply from zero and easily passes 1: a sum of 0.4 gives 2.
    return std::sqrt(10.0 * std::fabs(OctaveSum(def, r, p)));
}

double TurbulentNoise(const FracDef& def, double r, const vector3d& p) {
    double sum = 0.0, frequency = def.frequency, weight = r;
    for (int i = 0; i < def.octaves; ++i) {
        // The absolute value is taken per octave, so octaves of opposite sign cannot cancel as
        // they do in OctaveSum.
        sum += weight * std::fabs(SimplexNoise(p * frequency));
        frequency *= def.lacunarity;
        weight *= r;
    }
    return std::fabs(sum);
}

double FbmNoiseN(int octaves, double r, double lac, const vector3d& p) {
    // The amplitude of 0 does no harm, because OctaveSum never reads it.
    return (OctaveSum(FracDef{0.0, 1.0, lac, octaves}, r, p) + 1.0) * 0.5;
}

double RidgedNoiseN(int octaves, double r, double lac, const vector3d& p) {
    const double n = 1.0 - std::fabs(OctaveSum(FracDef{0.0, 1.0, lac, octaves}, r, p));
    return n * n;
}

double CanyonBandA(const FracDef& def, const vector3d& p) {
    return def.amplitude * CanyonShapeAB(FbmBand(def, 0.56, p));
}
double CanyonBandRidgedA(const FracDef& def, const vector3d& p) {
    return def.amplitude * CanyonShapeAB(RidgedBand(def, 0.56, p));
}
double CanyonBandB(const FracDef& def, const vector3d& p) {
    return def.amplitude * CanyonShapeAB(FbmBand(def, 0.585, p));
}
double CanyonBandRidgedB(const FracDef& def, const vector3d& p) {
    return def.amplitude * CanyonShapeAB(RidgedBand(def, 0.585, p));
}
double CanyonBandC(const FracDef& def, const vector3d& p) {
    return def.amplitude * CanyonShapeC(FbmBand(def, 0.54, p));
}
double CanyonBandRidgedC(const FracDef& def, const vector3d& p) {
    return def.amplitude * CanyonShapeC(RidgedBand(def, 0.54, p));
}

double RiverBand(const FracDef& def, const vector3d& p, int index) {
    const double n = FbmNoiseN(def.octaves, 0.585, 2.0, p * (0.5 * def.frequency));
    // Index 0 is a V with its lowest point at 0.715, where h and l coincide. Index 1 has a flat
    // floor from 0.49 to 0.51 and long ramps: n = 0.75 gives 0.24 / 0.48 = 0.5.
    const double e = index ? 0.99 : 0.76, h = index ? 0.51 : 0.715;
    const double l = index ? 0.49 : 0.715, m = index ? 0.01 : 0.67;
    double shape;
    if (n > e)
        shape = 1.0;
    else if (n > h)
        shape = (n - h) / (e - h);
    else if (n > l)
        shape = 0.0;
    else if (n > m)
        shape = 1.0 - (n - m) / (l - m);
    else
        shape = 1.0;
    return def.amplitude * shape;
}

double CraterRims(const FracDef& def, const vector3d& p) {
    double sum = 0.0, f = def.frequency, a = def.amplitude;
    for (int i = 0; i < def.octaves; ++i) {
        const double n = std::fabs(SimplexNoise(p * f));
        // The rim peaks at n = 0.93 and drops back to 0 by 0.94; beyond that the crater's inside
        // adds nothing. Each further octave gives craters half the size and height.
        if (n > 0.93 && n <= 0.94) {
            const double v = ((0.94 - 0.93) - (n - 0.93)) / (0.94 - 0.93);
            sum += v * v * a;
        } else if (n > 0.9 && n <= 0.93) {
            const double v = (n - 0.9) / (0.93 - 0.9);
            sum += v * v * a;
        }
        f *= 2.0;
        a *= 0.5;
    }
    return sum;
}

double CraterPits(const FracDef& def, const vector3d& p) {
    double sum = 0.0, f = def.frequency, a = def.amplitude;
    for (int i = 0; i < def.octaves; ++i) {
        const double n = std::fabs(SimplexNoise(p * f));
        // Samples the same points as CraterRims, so with the same definition the floor starts
        // right where the rim peaks. The slope is squared: n = 0.915 gives v = 0.5 and a quarter
        // of the depth.
        if (n > 0.93) {
            sum -= a;
        } else if (n > 0.9) {
            const double v = (n - 0.9) / (0.93 - 0.9);
            sum -= v * v * a;
        }
        f *= 2.0;
        a *= 0.5;
    }
    return sum;
}

double VolcanoCones(const FracDef& def, const vector3d& p) {
    // The peak is at n = 0.964: with amplitude 1 and two octaves it reaches 4 x (1 + 0.15) = 4.6.
    return 4.0 * Cones(def, p, 0.98, 0.964, 0.76, 0.6, 0.15);
}

double VolcanoConesWide(const FracDef& def, const vector3d& p) {
    // The flank spans only 0.9 to 0.971 in n, and the higher gain lets later octaves count more:
    // the same two octaves reach 3 x 1.4 = 4.2.
    return 3.0 * Cones(def, p, 0.975, 0.971, 0.9, 0.6, 0.4);
}
