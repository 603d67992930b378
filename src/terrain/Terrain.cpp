/*
 * Builds the data that a body's height and colour fractals share, and samples the body's height
 * map. The constructor reads the map before anything else, because the map's scale can set the
 * maximum height; the ratios derived from that height are what SetFracDef divides by later. File
 * bytes pass through HeightMapReader, which checks the remaining length before it consumes them.
 * SampleHeightMap then interpolates the stored samples without changing any state.
 */
#include "terrain/Terrain.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "galaxy/SystemBody.h"
#include "terrain/FractalMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Little-endian reads of whole elements from the file's remaining bytes; a
// short read is fatal.
class HeightMapReader {
public:
    HeightMapReader(const char* data, uint64_t size) : m_data(data), m_left(size) {}

    template <typename T>
    T Next() {
        // The check must come first: the copy would read past the data, and the unsigned m_left
        // would wrap round instead of going negative.
        Need(sizeof(T));
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, m_data, sizeof(T));
        m_data += sizeof(T);
        m_left -= sizeof(T);
        // Assemble from little-endian bytes whatever the host order.
        uint64_t raw = 0;
        // For a two-byte value the bytes 0x34, 0x12 give 0x1234.
        for (size_t i = 0; i < sizeof(T); ++i)
            raw |= uint64_t(bytes[i]) << (8 * i);
        T value;
        if constexpr (sizeof(T) == 8) {
            std::memcpy(&value, &raw, 8);
        } else {
            // Narrowing to an unsigned type of the same width and copying the bits keeps the sign:
            // 0xFFFF read as int16_t becomes -1. Eight-byte types skip this step, since
            // make_unsigned_t does not accept double.
            const auto narrow = static_cast<std::make_unsigned_t<T>>(raw);
            std::memcpy(&value, &narrow, sizeof(T));
        }
        return value;
    }
    void Need(uint64_t bytes) const {
        if (m_left < bytes)
            Log::FatalPrintf("Error: failed to read file (truncated)\n");
    }

private:
    const char* m_data;
    uint64_t m_left;
};

// The cubic through samples at -1, 0, 1 and 2, evaluated at t.
double Cubic(double p0, double p1, double p2, double p3, double t) {
    // Taking differences from p1 makes it the constant term: t = 0 returns p1, and at t = 1 the
    // three coefficients add up to d2, which gives p2.
    const double d0 = p0 - p1, d2 = p2 - p1, d3 = p3 - p1;
    const double a1 = d2 - d0 / 3.0 - d3 / 6.0;
    const double a2 = d0 / 2.0 + d2 / 2.0;
    const double a3 = d3 / 6.0 - d0 / 6.0 - d2 / 2.0;
    return p1 + a1 * t + a2 * t * t + a3 * t * t * t;
}

// v as an index into 0..size - 1, edges repeated.
int Index(double v, int size) {
    // Written as a negation so that NaN also yields 0; v < 0.0 would let it through to the int
    // conversion.
    if (!(v > 0.0))
        return 0;
    return v > size - 1 ? size - 1 : int(v);
}

} // namespace

Terrain::Terrain(const SystemBody* body) : seed(body->seed), rand(body->seed) {
    bodyData.radius = body->GetRadius();
    bodyData.aspectRatio = body->aspectRatio.AsDouble();
    bodyData.path = body->GetPath();
    bodyData.name = body->name;

    if (!body->heightMapFilename.empty())
        ReadHeightMap(body->heightMapFilename, body->heightMapFractal);

    seaLevel = Fractal::clamp01(body->volatileLiquid.AsDouble());
    iceCover = Fractal::clamp01(body->volatileIces.AsDouble());
    volcanism = Fractal::clamp01(body->volcanicity.AsDouble());
    surfaceEffects = 0;

    const double R = bodyData.radius;
    // Raw type 1 samples span at most 65535 steps of heightMapScale; the limit is a tenth above
    // that span, so a scale of 0.5 gives 36044.8.
    if (!body->heightMapFilename.empty() && body->heightMapFractal == 1) {
        maxHeight = 65536.0 * 1.1 * heightMapScale;
    } else {
        const double massFactor =
            body->GetSuperType() > SUPERTYPE_STAR ? SystemBody::EARTH_MASS : SystemBody::SOL_MASS;
        const double M = body->mass.AsDouble() * massFactor;
        // The limit grows with the square of the radius and shrinks with mass. Volcanism, clamped
        // to 0..1, multiplies it by 0.5 to 1.5.
        double c = R * 9000.0 * R * (volcanism + 0.5) / (M * 6.64e-12);
        // The lower bound first; a massless body (c infinite or 0/0) gets its radius.
        if (!(c >= 100.0))
            c = std::isnan(c) ? R : 100.0;
        // The radius has the last word: with R = 50 the floor of 100 is cut back to 50, which
        // keeps maxHeightRatio at or below 1 on this branch.
        maxHeight = std::min(c, R);
    }
    // A body of radius 0 has no meaningful ratios: they are 0 rather than 0/0.
    maxHeightRatio = R > 0.0 ? maxHeight / R : 0.0;
    invMaxHeightRatio = maxHeightRatio > 0.0 ? 1.0 / maxHeightRatio : 0.0;
    planetRadius = R;
    invPlanetRadius = R > 0.0 ? 1.0 / R : 0.0;
    planetEarthRadii = R / SystemBody::EARTH_RADIUS;

    // The order of draws is part of the result: adding, removing or moving one shifts every later
    // value, in the tints below and in the fractals' Setup steps.
    firstDraw = rand.NextUnit();

    const double m = body->metallicity.AsDouble();
    const double L = body->life.AsDouble();
    auto D = [this](double lo, double hi) { return lo + rand.NextUnit() * (hi - lo); };
    for (vector3d& col : tintMetal) {
        // Each draw is the upper limit of the next, so a >= b >= c. Named locals also fix the
        // order of the draws, which C++ leaves open for constructor arguments. With m = 0.5, a =
        // 0.8, b = 0.6 and c = 0.35 the tint is (0.4, 0.35, 0.35); with m = 0 it is the grey c.
        const double a = D(0.3, 1.0), b = D(0.3, a), c = D(0.3, b);
        col = vector3d(std::max(m * a, c), std::max(m * b, c), c);
    }
    for (vector3d& col : tintMetalDark) {
        const double a = D(0.05, 0.3), b = D(0.05, a), c = D(0.05, b);
        col = vector3d(std::max(m * a, c), std::max(m * b, c), c);
    }
    for (vector3d& col : tintGrey)
        col = vector3d(D(0.3, 0.9));
    for (vector3d& col : tintLife) {
        const double a = D(0.3, 1.0), b = D(0.3, a), c = D(0.2, b);
        // Green is never below red, and life widens the gap while it drains blue: L = 0 gives (b,
        // b, c), L = 1 gives (b, a, 0).
        col = vector3d(b, std::max(L * a, b), c * (1.0 - L));
    }
    for (vector3d& col : tintLifeDark) {
        const double a = D(0.05, 0.3), b = D(0.0, a), c = D(0.0, b);
        col = vector3d(b, std::max(L * a, b), c * (1.0 - L));
    }
    for (vector3d& col : tintYellow) {
        const double a = D(0.6, 1.0), b = D(0.6, a);
        col = vector3d(a, b, 0.0);
    }
    for (vector3d& col : tintYellowDark) {
        const double a = D(0.05, 0.6), b = D(0.0, a);
        col = vector3d(a, b, 0.0);
    }
    for (vector3d& col : tintOlive) {
        // Green starts just under red, so it can fall at most 0.1 below it, while blue stays
        // within half of red.
        const double a = D(0.3, 0.7), b = D(a - 0.1, 0.75), c = D(0.0, a * 0.5);
        col = vector3d(a, b, c);
    }
    for (vector3d& col : tintOliveDark) {
        const double a = D(0.05, 0.3), b = D(a - 0.05, 0.35), c = D(0.0, a * 0.5);
        col = vector3d(a, b, c);
    }
    for (vector3d& col : tintDim) {
        const double r = D(0.0, 0.5), g = D(0.0, 0.5), b = D(0.0, 0.5);
        col = vector3d(r, g, b);
    }
    for (vector3d& col : tintDimDark) {
        const double a = D(0.0, 0.3), b = D(0.0, a), c = D(0.0, std::min(a, b));
        col = vector3d(a, b, c);
    }
}

Terrain::~Terrain() = default;

void Terrain::ReadHeightMap(const std::string& path, uint32_t type) {
    RefCountedPtr<FileSystem::FileData> file = FileSystem::gameDataFiles.ReadFile(path);
    if (!file)
        Log::FatalPrintf("Error: could not open file '%s'\n", path);
    if (type > 1)
        Log::FatalPrintf("Error: height map '%s' has unknown type %u\n", path, type);
    HeightMapReader in(file->GetData(), file->GetSize());
    if (type == 0) {
        heightMapWidth = in.Next<uint16_t>();
        heightMapHeight = in.Next<uint16_t>();
    } else {
        // Type 1 stores height before width, the reverse of type 0, and then the scale and offset.
        // Each Next call advances the reader, so these statements must follow the file's order.
        heightMapHeight = in.Next<uint16_t>();
        heightMapWidth = in.Next<uint16_t>();
        heightMapScale = in.Next<double>();
        heightMapOffset = in.Next<double>();
    }
    if (heightMapWidth == 0 || heightMapHeight == 0)
        Log::FatalPrintf("Error: height map '%s' has no samples\n", path);
    // Both sides are widened before multiplying, as 65535 x 65535 does not fit in int32_t.
    const size_t count = size_t(heightMapWidth) * size_t(heightMapHeight);
    // Tests the whole sample block, two bytes each, before memory is allocated for it.
    in.Need(2 * uint64_t(count));
    heightMap = std::make_unique<double[]>(count);
    for (size_t i = 0; i < count; ++i) {
        // Type 0 samples are signed and kept as they are. Type 1 samples are unsigned and scaled:
        // raw 1000 with scale 0.5 and offset -100 becomes 400.
        if (type == 0)
            heightMap[i] = in.Next<int16_t>();
        else
            heightMap[i] = in.Next<uint16_t>() * heightMapScale + heightMapOffset;
    }
}

void Terrain::SetFracDef(unsigned index, double featureHeightMetres, double featureWidthMetres,
                         double smallestOctaveMetres) {
    FracDef& def = fracDefs[index];
    // A terrain without relief (maxHeight 0) gets zero amplitudes, not 0/0.
    const double scale = maxHeightRatio * planetRadius;
    // The amplitude is a share of the maximum height: a 2000 m feature where maxHeight is 8000
    // gives 0.25.
    def.amplitude = scale > 0.0 ? featureHeightMetres / scale : 0.0;
    // A zero width (from a zero maximum height) would give an infinite or
    // undefined frequency, and NaN noise: sample a constant instead.
    const double frequency = planetRadius / featureWidthMetres;
    def.frequency = std::isfinite(frequency) ? frequency : 0.0;
    def.lacunarity = 2.0;
    // A zero or infinite length would make the count unbounded: one octave.
    const double octaves = std::ceil(std::log(featureWidthMetres / smallestOctaveMetres) / std::log(2.0));
    // Each octave halves the length, so 1000 m down to 10 m needs log2(100) = 6.64, rounded up to
    // 7. A smallest length above the width gives a negative logarithm and so also one octave.
    def.octaves = std::isfinite(octaves) && octaves >= 1.0 ? int32_t(octaves) : 1;
}

double Terrain::SampleHeightMap(const vector3d& p) const {
    // The clamp keeps asin from returning NaN when rounding pushes y just past 1. The negation
    // puts y = 1 on row 0.
    const double lat = -std::asin(Fractal::clamp(p.y, -1.0, 1.0));
    const double lon = std::atan2(p.x, p.z);
    const double px = (lon + Pi) * (heightMapWidth - 1) / (2.0 * Pi);
    const double py = (lat + Pi / 2.0) * (heightMapHeight - 1) / Pi;
    const int ix = Index(std::floor(px), heightMapWidth);
    const int iy = Index(std::floor(py), heightMapHeight);
    // At the last column ix is width - 1 and fx is 0, so the cubic returns that column's own
    // sample.
    const double fx = px - ix, fy = py - iy;
    auto sample = [this](int c, int r) {
        c = Index(c, heightMapWidth);
        r = Index(r, heightMapHeight);
        return heightMap[size_t(c) + size_t(heightMapWidth) * size_t(r)];
    };
    double rows[4];
    for (int j = 0; j < 4; ++j) {
        const int r = iy - 1 + j;
        // Four cubics along the columns reduce the 4 x 4 block to one value per row; the final
        // cubic runs across those rows.
        rows[j] = Cubic(sample(ix - 1, r), sample(ix, r), sample(ix + 1, r), sample(ix + 2, r), fx);
    }
    return Cubic(rows[0], rows[1], rows[2], rows[3], fy) + 0.1;
}
