/*
 * Checks the heights that the height classes write through GetHeights, which fills an array with
 * one height per direction. A table of builders drives two sweeps over the classes, one for range
 * and relief and one for edge parameters. The remaining tests aim at single classes with closed
 * forms, cleared records or height maps built in memory. They change a terrain's public fields
 * after construction and before GetHeights, which works from the values it finds at the call.
 */
#include "TerrainTestBody.h"

#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Builder = Terrain* (*)(const SystemBody*);

// Only heights are examined through these builders, so one colour class serves for all. The caller
// owns the returned terrain.
template <typename H>
Terrain* Build(const SystemBody* body) {
    return new TerrainGenerator<H, TerrainColorRock>(body);
}

// name must equal what GetHeightFractalName returns, spaces included. build may be null, so a loop
// over the table has to test it before the call.
struct HeightClass {
    const char* name;
    Builder build;
    bool folds; // mirrors heights above 1, so may go below 0 far past the peak
};

const HeightClass Heights[] = {
    {"Asteroid", Build<TerrainHeightAsteroid>, false},
    {"Asteroid2", Build<TerrainHeightAsteroid2>, false},
    {"Asteroid3", Build<TerrainHeightAsteroid3>, false},
    {"Asteroid4", Build<TerrainHeightAsteroid4>, false},
    {"Barren Rock", Build<TerrainHeightBarrenRock>, false},
    {"Barren Rock 2", Build<TerrainHeightBarrenRock2>, false},
    {"Barren Rock 3", Build<TerrainHeightBarrenRock3>, false},
    {"Ellipsoid", Build<TerrainHeightEllipsoid>, false},
    {"Flat", Build<TerrainHeightFlat>, false},
    {"HillsCraters", Build<TerrainHeightHillsCraters>, false},
    {"HillsCraters2", Build<TerrainHeightHillsCraters2>, false},
    {"HillsDunes", Build<TerrainHeightHillsDunes>, false},
    {"HillsNormal", Build<TerrainHeightHillsNormal>, false},
    {"HillsRidged", Build<TerrainHeightHillsRidged>, false},
    {"HillsRivers", Build<TerrainHeightHillsRivers>, false},
    {"Mapped2", nullptr, false}, // needs a height map: Terrain_test
    {"MountainsCraters", Build<TerrainHeightMountainsCraters>, false},
    {"MountainsCraters2", Build<TerrainHeightMountainsCraters2>, false},
    {"MountainsNormal", Build<TerrainHeightMountainsNormal>, false},
    {"MountainsRidged", Build<TerrainHeightMountainsRidged>, false},
    {"MountainsRivers", Build<TerrainHeightMountainsRivers>, false},
    {"MountainsRiversVolcano", Build<TerrainHeightMountainsRiversVolcano>, false},
    {"MountainsVolcano", Build<TerrainHeightMountainsVolcano>, false},
    {"RuggedDesert", Build<TerrainHeightRuggedDesert>, false},
    {"RuggedLava", Build<TerrainHeightRuggedLava>, false},
    {"WaterSolid", Build<TerrainHeightWaterSolid>, true},
    {"WaterSolidCanyons", Build<TerrainHeightWaterSolidCanyons>, true},
};

// Directions spread over the sphere (a golden-angle spiral).
std::vector<vector3d> Directions(int n) {
    std::vector<vector3d> out;
    for (int i = 0; i < n; ++i) {
        // The half step keeps y strictly between -1 and 1, so the square root below never gets a
        // negative argument.
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - y * y);
        const double a = i * 2.399963229728653;
        out.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    return out;
}

// The aspect ratio of 1.05 matters to Ellipsoid: a round body would give it height 0 everywhere,
// and the check for some relief would fail. Liquid is in tenths, from 0 for a dry body to 10 for
// one covered by sea.
std::unique_ptr<SystemBody> Rocky(uint32_t seed, int liquidTenths) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, seed);
    body->volatileLiquid = fixed(liquidTenths, 10);
    body->volatileIces = fixed(3, 10);
    body->aspectRatio = fixed(21, 20);
    return body;
}

TEST(FractalHeights, EveryClassGivesFiniteHeightsWithinItsRange) {
    const std::vector<vector3d> dirs = Directions(600);
    for (const HeightClass& c : Heights) {
        if (!c.build)
            continue;
        SCOPED_TRACE(c.name);
        auto body = Rocky(17, 2);
        RefCountedPtr<Terrain> t(c.build(body.get()));
        ASSERT_STREQ(t->GetHeightFractalName(), c.name);
        // Starts as NaN, so an element that GetHeights failed to write is caught by the finiteness
        // check.
        std::vector<double> h(dirs.size(), NAN);
        t->GetHeights(dirs.data(), h.data(), dirs.size());
        int positive = 0;
        for (double v : h) {
            ASSERT_TRUE(std::isfinite(v));
            if (!c.folds) {
                // Folding classes are exempt because a height h above 1 becomes 2 - h, so 2.3
                // would end at -0.3.
                ASSERT_GE(v, 0.0);
            }
            positive += v > 0.0;
        }
        // Without this check a class that returned 0 everywhere would pass, since 0 is finite and
        // in range. Flat is the one class meant to do so.
        if (std::string(c.name) != "Flat") {
            EXPECT_GT(positive, 0) << "no relief at all";
        }
        // One at a time gives the same as the whole array.
        double single = NAN;
        // A height must depend on its own direction alone, not on its neighbours or its place in
        // the array, so the match is exact.
        t->GetHeights(&dirs[77], &single, 1);
        EXPECT_EQ(single, h[77]);
    }
}

TEST(FractalHeights, EdgeParametersStayFinite) {
    const std::vector<vector3d> dirs = Directions(50);
    struct Edge {
        const char* what;
        int64_t radiusRaw;
        int liquid, ices;
    };
    const Edge edges[] = {{"radius 0", 0, 2, 3},
                          {"dry and bare", int64_t(1) << 32, 0, 0},
                          {"all sea and ice", int64_t(1) << 32, 10, 10}};
    for (const Edge& e : edges)
        for (const HeightClass& c : Heights) {
            if (!c.build)
                continue;
            SCOPED_TRACE(testing::Message() << e.what << " " << c.name);
            auto body = Rocky(5, e.liquid);
            // Replaces the ices and radius set by Rocky. This has to come before the build, as the
            // terrain takes its parameters from the body then.
            body->volatileIces = fixed(e.ices, 10);
            body->radius = fixed(e.radiusRaw);
            RefCountedPtr<Terrain> t(c.build(body.get()));
            std::vector<double> h(dirs.size());
            t->GetHeights(dirs.data(), h.data(), dirs.size());
            for (double v : h)
                ASSERT_TRUE(std::isfinite(v));
        }
}

TEST(FractalHeights, HillsUnderAWorldSeaAreFlat) {
    const std::vector<vector3d> dirs = Directions(200);
    for (Builder b :
         {Build<TerrainHeightHillsRivers>, Build<TerrainHeightHillsDunes>, Build<TerrainHeightHillsNormal>}) {
        auto body = Rocky(9, 10);
        RefCountedPtr<Terrain> t(b(body.get()));
        SCOPED_TRACE(t->GetHeightFractalName());
        // Filled with 1 so that an element left unwritten can't pass for the expected 0.
        std::vector<double> h(dirs.size(), 1.0);
        t->GetHeights(dirs.data(), h.data(), dirs.size());
        for (double v : h)
            ASSERT_EQ(v, 0.0);
    }
}

// The height is r / sqrt(1 - y^2 + r^2 y^2) - 1 with r the aspect ratio. At the equator y = 0
// leaves r - 1 = 0.25, and at the poles r / r - 1 = 0. Longitude plays no part, hence three
// equatorial directions with one result.
TEST(FractalHeights, EllipsoidClosedForm) {
    auto star = MakeBody(SystemBody::STAR_G, 4);
    star->aspectRatio = fixed(5, 4);
    TerrainGenerator<TerrainHeightEllipsoid, TerrainColorWhite> t(star.get());
    const vector3d dirs[] = {{1, 0, 0}, {0, 0, -1}, {0.6, 0, 0.8}, {0, 1, 0}, {0, -1, 0}};
    double h[5];
    t.GetHeights(dirs, h, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(h[i], 0.25);
    EXPECT_EQ(h[3], 0.0);
    EXPECT_EQ(h[4], 0.0);
    // 45 degrees: r / sqrt(0.5 + 0.5 r^2) - 1.
    const vector3d mid(std::sqrt(0.5), std::sqrt(0.5), 0);
    t.GetHeights(&mid, h, 1);
    // With r = 1.25 the root is sqrt(1.28125), about 1.1319, and the height about 0.1043.
    EXPECT_NEAR(h[0], 1.25 / std::sqrt(0.5 + 0.5 * 1.5625) - 1.0, 1e-15);

    star->aspectRatio = fixed(1, 1);
    TerrainGenerator<TerrainHeightEllipsoid, TerrainColorWhite> round(star.get());
    round.GetHeights(dirs, h, 5);
    for (double v : h)
        EXPECT_EQ(v, 0.0);
}

TEST(FractalHeights, WaterSolidFoldsAboveThePeakAndMirrorsBelowTheSea) {
    // With every record emptied the continent value is just A_0 (sea 0):
    // heights are |A_0 x peak fraction| folded at 1.
    struct Case {
        double a0, ratio, height;
    };
    // 1.0 x 1.2 = 1.2 lies above the peak and folds to 2 - 1.2 = 0.8. -0.25 x 1.2 = -0.3 is
    // mirrored to 0.3. 0.5 x 0.5 = 0.25 needs neither.
    const Case cases[] = {{1.0, 1.2, 0.8}, {-0.25, 1.2, 0.3}, {0.5, 0.5, 0.25}};
    auto body = Rocky(3, 0);
    for (const Case& c : cases) {
        TerrainGenerator<TerrainHeightWaterSolid, TerrainColorRock> t(body.get());
        for (Terrain::FracDef& d : t.fracDefs)
            d = Terrain::FracDef();
        // Must follow the loop that empties the records, which would otherwise wipe this amplitude
        // too.
        t.fracDefs[0].amplitude = c.a0;
        t.seaLevel = 0.0;
        t.maxHeightRatio = c.ratio;
        // Any unit vector would do, because the emptied records leave nothing that varies with
        // direction.
        const vector3d p(0.48, 0.6, 0.64);
        double h = NAN;
        t.GetHeights(&p, &h, 1);
        EXPECT_NEAR(h, c.height, 1e-15) << c.a0 << " x " << c.ratio;
    }
}

TEST(FractalHeights, BarrenRockIgnoresTheSeed) {
    const std::vector<vector3d> dirs = Directions(40);
    for (Builder b :
         {Build<TerrainHeightBarrenRock>, Build<TerrainHeightBarrenRock2>, Build<TerrainHeightBarrenRock3>}) {
        // The two bodies differ in nothing but the seed, so any difference in height would have to
        // come from it.
        auto one = Rocky(1, 2), two = Rocky(2, 2);
        RefCountedPtr<Terrain> a(b(one.get())), c(b(two.get()));
        std::vector<double> ha(dirs.size()), hc(dirs.size());
        a->GetHeights(dirs.data(), ha.data(), dirs.size());
        c->GetHeights(dirs.data(), hc.data(), dirs.size());
        EXPECT_EQ(ha, hc) << a->GetHeightFractalName();
    }
}

TEST(FractalHeights, MappedClampsNegativeSamplesAndMapped2TakesTheMap) {
    // Height maps built in memory: every sample equal.
    auto body = Rocky(8, 2);
    TerrainGenerator<TerrainHeightMapped, TerrainColorEarthLikeHeightmapped> mapped(body.get());
    TerrainGenerator<TerrainHeightMapped2, TerrainColorRock2> mapped2(body.get());
    // The casts give both list elements the type Terrain*, which the braced list needs to deduce a
    // single element type.
    for (Terrain* t : {static_cast<Terrain*>(&mapped), static_cast<Terrain*>(&mapped2)}) {
        t->heightMapWidth = 4;
        t->heightMapHeight = 3;
        // The length must be width x height, 4 x 3 = 12. make_unique sets the samples to 0, and
        // Mapped2 is tested on those zeros.
        t->heightMap = std::make_unique<double[]>(12);
    }
    const std::vector<vector3d> dirs = Directions(60);
    std::vector<double> low(dirs.size()), zero(dirs.size());
    for (int i = 0; i < 12; ++i)
        mapped.heightMap[i] = -500.0;
    mapped.GetHeights(dirs.data(), low.data(), dirs.size());
    for (int i = 0; i < 12; ++i)
        mapped.heightMap[i] = -0.1; // sample + 0.1 = 0: the same after the clamp
    mapped.GetHeights(dirs.data(), zero.data(), dirs.size());
    // -500 + 0.1 is far below 0 and -0.1 + 0.1 is 0, so after the clamp both maps must give
    // identical heights. This comes before the Mapped2 call, which reuses the array.
    EXPECT_EQ(low, zero);

    // Mapped2 over zeros: v just above 0.1, height just above 0.01 plus
    // noise terms below about 0.0045.
    mapped2.GetHeights(dirs.data(), zero.data(), dirs.size());
    for (double v : zero) {
        EXPECT_GT(v, 0.0);
        // 0.01 + 0.0045 = 0.0145, and the limit leaves another 0.0001 for the part by which the
        // height exceeds 0.01.
        EXPECT_LT(v, 0.0146);
    }
}

TEST(FractalHeights, CountZeroWritesNothing) {
    auto body = Rocky(8, 2);
    TerrainGenerator<TerrainHeightHillsRivers, TerrainColorTFGood> t(body.get());
    const vector3d p(0, 1, 0);
    // A marker value: if the loop in GetHeights ran even once, it would be overwritten. Both
    // pointers are valid, so the test covers the count alone.
    double h = 42.0;
    t.GetHeights(&p, &h, 0);
    EXPECT_EQ(h, 42.0);
}

} // namespace
