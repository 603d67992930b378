/*
 * Checks the colour classes of the terrain generator through GetColor, which takes a unit
 * direction, a height and a surface normal. A broad sweep pairs each colour class in a table with
 * a height class, computes heights first and feeds them on to the colours, asking only for finite
 * values of modest size. The narrower tests pass heights and normals of their own, so they can pin
 * exact colours without GetHeights. A body's fields have to be set before the terrain is built
 * from it.
 */
#include "TerrainTestBody.h"

#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ColouringBuilder = Terrain* (*)(const SystemBody*);

// Returning Terrain* gives every pair of H and C the same function type, so all of them fit in one
// table. The caller must take ownership of the new object; the tests here hand it straight to a
// RefCountedPtr.
template <typename H, typename C>
Terrain* BuildColouring(const SystemBody* body) {
    return new TerrainGenerator<H, C>(body);
}

// Every colour class with a height class it is combined with.
const ColouringBuilder Colours[] = {
    BuildColouring<TerrainHeightAsteroid, TerrainColorAsteroid>,
    BuildColouring<TerrainHeightAsteroid2, TerrainColorBandedRock>,
    BuildColouring<TerrainHeightEllipsoid, TerrainColorBlack>,
    BuildColouring<TerrainHeightHillsRidged, TerrainColorDesert>,
    BuildColouring<TerrainHeightMountainsNormal, TerrainColorEarthLike>,
    BuildColouring<TerrainHeightFlat, TerrainColorGGJupiter>,
    BuildColouring<TerrainHeightFlat, TerrainColorGGNeptune>,
    BuildColouring<TerrainHeightFlat, TerrainColorGGNeptune2>,
    BuildColouring<TerrainHeightFlat, TerrainColorGGSaturn>,
    BuildColouring<TerrainHeightFlat, TerrainColorGGSaturn2>,
    BuildColouring<TerrainHeightFlat, TerrainColorGGUranus>,
    BuildColouring<TerrainHeightHillsCraters, TerrainColorIce>,
    BuildColouring<TerrainHeightBarrenRock3, TerrainColorRock>,
    BuildColouring<TerrainHeightEllipsoid, TerrainColorStarBrownDwarf>,
    BuildColouring<TerrainHeightEllipsoid, TerrainColorStarG>,
    BuildColouring<TerrainHeightEllipsoid, TerrainColorStarK>,
    BuildColouring<TerrainHeightEllipsoid, TerrainColorStarM>,
    BuildColouring<TerrainHeightEllipsoid, TerrainColorStarWhiteDwarf>,
    BuildColouring<TerrainHeightHillsNormal, TerrainColorTFGood>,
    BuildColouring<TerrainHeightBarrenRock, TerrainColorTFPoor>,
    BuildColouring<TerrainHeightRuggedLava, TerrainColorVolcanic>,
    BuildColouring<TerrainHeightFlat, TerrainColorWhite>,
};

std::vector<vector3d> ColourDirections(int n) {
    std::vector<vector3d> out;
    for (int i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - y * y);
        out.emplace_back(r * std::cos(i * 2.4), y, r * std::sin(i * 2.4));
    }
    return out;
}

// Liquid, ices and aspect ratio are given in tenths, so 3 means 0.3 and 11 an aspect ratio of 1.1,
// while the radius goes unscaled into the one-argument constructor of fixed.
std::unique_ptr<SystemBody> World(uint32_t seed, int liquid, int ices, int64_t radiusRaw, int aspectTenths) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, seed);
    body->volatileLiquid = fixed(liquid, 10);
    body->volatileIces = fixed(ices, 10);
    body->radius = fixed(radiusRaw);
    body->aspectRatio = fixed(aspectTenths, 10);
    return body;
}

// Colours are finite and near 0..1 (some bands overshoot; callers clamp),
// on level ground and on slopes, for ordinary and edge parameters.
TEST(FractalColours, EveryClassGivesFiniteColours) {
    struct Params {
        const char* what;
        int liquid, ices;
        int64_t radiusRaw;
        int aspectTenths;
    };
    const Params params[] = {{"ordinary", 3, 3, int64_t(1) << 32, 11},
                             {"dry, no ice", 0, 0, int64_t(1) << 32, 11},
                             {"all sea and ice", 10, 10, int64_t(1) << 32, 11},
                             {"radius 0", 3, 3, 0, 11},
                             {"round star", 3, 3, int64_t(1) << 32, 10}};
    const std::vector<vector3d> dirs = ColourDirections(400);
    for (const Params& pa : params)
        for (ColouringBuilder b : Colours) {
            auto body = World(21, pa.liquid, pa.ices, pa.radiusRaw, pa.aspectTenths);
            RefCountedPtr<Terrain> t(b(body.get()));
            SCOPED_TRACE(testing::Message() << pa.what << ": " << t->GetColorFractalName());
            std::vector<double> h(dirs.size());
            t->GetHeights(dirs.data(), h.data(), dirs.size());
            for (size_t i = 0; i < dirs.size(); ++i) {
                // The offset has length sqrt(0.14), about 0.37, so the sum can't be zero and
                // Normalized always has a direction to work with. The normal leans at most about
                // 22 degrees from vertical.
                const vector3d tilted = (dirs[i] + vector3d(0.3, -0.2, 0.1)).Normalized();
                for (const vector3d& n : {dirs[i], tilted}) {
                    const vector3d c = t->GetColor(dirs[i], h[i], n);
                    for (double v : {c.x, c.y, c.z}) {
                        ASSERT_TRUE(std::isfinite(v)) << i;
                        // The limit holds for negative components too. It is far wider than 0..1,
                        // so it catches a runaway blend and lets small overshoots pass.
                        ASSERT_LT(std::fabs(v), 25.0) << i;
                    }
                }
            }
        }
}

TEST(FractalColours, FixedColoursBelowTheSurface) {
    auto body = World(2, 3, 3, int64_t(1) << 32, 10);
    RefCountedPtr<Terrain> rock(BuildColouring<TerrainHeightBarrenRock, TerrainColorRock>(body.get()));
    // Built without a height map, which works because the test supplies its own heights and never
    // calls GetHeights.
    RefCountedPtr<Terrain> rock2(BuildColouring<TerrainHeightMapped2, TerrainColorRock2>(body.get()));
    RefCountedPtr<Terrain> ice(BuildColouring<TerrainHeightBarrenRock, TerrainColorIce>(body.get()));
    // p is a unit vector (0.36 + 0.64 = 1) and slope is perpendicular to it, so it describes a
    // vertical face. Rock and ice must keep their fixed colour even there.
    const vector3d p(0.6, 0.0, 0.8), slope(0, 1, 0);
    // Height 0 itself belongs to the fixed-colour case, not just the values under it.
    for (double h : {0.0, -0.001}) {
        EXPECT_EQ(rock->GetColor(p, h, slope), rock->tintMetalDark[0]);
        EXPECT_EQ(rock2->GetColor(p, h, p), rock2->tintMetalDark[0]);
        EXPECT_EQ(ice->GetColor(p, h, slope), vector3d(0.96, 0.96, 0.96));
    }
}

TEST(FractalColours, EarthLikeWaterHasNoRed) {
    auto body = World(5, 6, 0, int64_t(1) << 32, 10);
    RefCountedPtr<Terrain> t(BuildColouring<TerrainHeightHillsRidged, TerrainColorEarthLike>(body.get()));
    for (const vector3d& p : ColourDirections(200)) {
        // Of the 200 points this keeps the 100 with y from -0.495 to 0.495.
        if (std::fabs(p.y) > 0.5)
            continue; // ice reaches the sea near the poles
        const vector3d c = t->GetColor(p, -0.0001, p);
        EXPECT_EQ(c.x, 0.0);
        EXPECT_LE(c.y, 0.8);
    }
}

TEST(FractalColours, VolcanicBlendsMineralOnSlopesAndBandsOnLevelGround) {
    auto body = World(7, 0, 0, int64_t(1) << 32, 10);
    RefCountedPtr<Terrain> t(BuildColouring<TerrainHeightRuggedLava, TerrainColorVolcanic>(body.get()));
    const vector3d pole(0, 1, 0);
    // A vertical face: the mineral colour unchanged.
    EXPECT_EQ(t->GetColor(pole, 0.0001, vector3d(1, 0, 0)), t->tintMetal[2]);
    // Level ground at the pole (L = 0), height 0 (S = 0): the lowest band's colour.
    const vector3d c = t->GetColor(pole, 0.0, pole);
    // Red and green may be off by rounding in the blend, up to 4 units in the last place; blue
    // must be exactly 0.
    EXPECT_DOUBLE_EQ(c.x, 0.75);
    EXPECT_DOUBLE_EQ(c.y, 0.6);
    EXPECT_EQ(c.z, 0.0);
}

TEST(FractalColours, LatitudeOnlyAndSeedFreeGiants) {
    auto one = MakeBody(SystemBody::PLANET_GAS_GIANT, 1), two = MakeBody(SystemBody::PLANET_GAS_GIANT, 2);
    RefCountedPtr<Terrain> uranus(BuildColouring<TerrainHeightFlat, TerrainColorGGUranus>(one.get()));
    const double y = 0.3, r = std::sqrt(1.0 - y * y);
    // All three are unit vectors at y = 0.3 and differ only in longitude; for c this follows from
    // 0.36 + 0.64 = 1. Equality is exact, so even a rounding difference that came in through x or
    // z would fail.
    const vector3d a(r, y, 0), b(0, y, -r), c(-r * 0.6, y, r * 0.8);
    EXPECT_EQ(uranus->GetColor(a, 0, a), uranus->GetColor(b, 0, b));
    EXPECT_EQ(uranus->GetColor(a, 0, a), uranus->GetColor(c, 0, c));

    // Saturn-like giants of equal radius look the same whatever their seeds.
    RefCountedPtr<Terrain> s1(BuildColouring<TerrainHeightFlat, TerrainColorGGSaturn>(one.get()));
    RefCountedPtr<Terrain> s2(BuildColouring<TerrainHeightFlat, TerrainColorGGSaturn>(two.get()));
    for (const vector3d& p : ColourDirections(50))
        EXPECT_EQ(s1->GetColor(p, 0, p), s2->GetColor(p, 0, p));
}

TEST(FractalColours, StarGWithAnUndefinedAmplitude) {
    auto star = MakeBody(SystemBody::STAR_G, 9);
    // Not round, so the amplitude is defined at construction and the reference colours below are
    // ordinary ones.
    star->aspectRatio = fixed(11, 10);
    TerrainGenerator<TerrainHeightEllipsoid, TerrainColorStarG> t(star.get());
    const std::vector<vector3d> dirs = ColourDirections(100);
    // The reference is taken from the same terrain before slot 0 is changed, so the amplitude is
    // the only difference between the two passes. If NaN reached a colour, the comparison would
    // fail, since NaN equals nothing.
    std::vector<vector3d> normal;
    for (const vector3d& p : dirs)
        normal.push_back(t.GetColor(p, 0, p));
    // 0/0 from a round star counts as amplitude 0: the same as any amplitude
    // at or below 0.2, such as the usual 0.1.
    t.fracDefs[0].amplitude = std::nan("");
    for (size_t i = 0; i < dirs.size(); ++i)
        EXPECT_EQ(t.GetColor(dirs[i], 0, dirs[i]), normal[i]);
}

TEST(FractalColours, BandedRockFollowsHeightAndFlatnessAlone) {
    auto body = MakeBody(SystemBody::PLANET_ASTEROID, 4);
    RefCountedPtr<Terrain> t(BuildColouring<TerrainHeightAsteroid2, TerrainColorBandedRock>(body.get()));
    // The points differ in latitude and longitude, but each serves as its own normal, so both are
    // level ground. With the same height, nothing but position is left to tell them apart.
    const vector3d a(1, 0, 0), b(0, 0.6, 0.8);
    EXPECT_EQ(t->GetColor(a, 0.0123, a), t->GetColor(b, 0.0123, b));
}

TEST(FractalColours, SolidColoursAreNamedSolid) {
    auto body = MakeBody(SystemBody::STAR_IM_BH, 4);
    RefCountedPtr<Terrain> black(BuildColouring<TerrainHeightEllipsoid, TerrainColorBlack>(body.get()));
    RefCountedPtr<Terrain> white(BuildColouring<TerrainHeightEllipsoid, TerrainColorWhite>(body.get()));
    EXPECT_STREQ(black->GetColorFractalName(), "Solid");
    EXPECT_STREQ(white->GetColorFractalName(), "Solid");
    // Wrapping the constant in std::string compares the text, not an address.
    EXPECT_EQ(std::string(GGSaturn2), "GGSaturn2");
}

} // namespace
