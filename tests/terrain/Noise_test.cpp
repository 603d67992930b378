/*
 * Compares the noise functions with tables of expected values and checks properties that hold
 * without a table. The tables pair a point with one value or with a row of values, and each test
 * calls the functions in the order of the table's columns, so the two orders must change together.
 * Tolerances are absolute and differ by test, while exact comparisons are kept for results such as
 * whole numbers and empty sums. The last test goes through a whole terrain generator instead of
 * calling a noise function itself.
 */
#include "TerrainTestBody.h"

#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tables from tests/terrain/noise_model.py, an independent implementation.
struct PointValue {
    vector3d p;
    double value;
};
// The points near 3e10 lie beyond the range of 32-bit integers, so they fail if cell numbers are
// cut to that size. (0.5, 0.5, 0.5) is a lattice vertex, (1, 1, 1) less 3/6 on each axis, hence
// its 0.
const PointValue SimplexTable[] = {
    {{0.10000000000000001, 0.20000000000000001, 0.29999999999999999}, 0.63589036799999976},
    {{-0.69999999999999996, 0.45000000000000001, 0.55000000000000004}, 0.050774100333332739},
    {{12.25, -3.5, 7.125}, -0.063798138578438468},
    {{-100.3, 42.420000000000002, -0.001}, 0.20516351918453038},
    {{30000000000, -20000000000, 10000000000}, 0},
    {{-30000000000, 25000000000, 7000000000}, -1.5432540285284328e-07},
    {{0.5, 0.5, 0.5}, 0},
    {{1.0000000000000001e-09, -1.0000000000000001e-09, 2.0000000000000001e-09}, 2.3021584638627245e-16},
};

struct PointValues {
    vector3d p;
    // Sized for the feature table. The octave rows fill 7 entries and the rest become 0, so a loop
    // over them must stop at 7.
    double v[12];
};
// OctaveSum, Fbm, Ridged, Ridged3, Billow, Sqrt, Turbulent; def (0.8, 3.7, 2, 5), r = 0.6.
const PointValues OctaveTable[] = {
    {{0.10000000000000001, 0.20000000000000001, 0.29999999999999999},
     {-0.42759735443913888, 0.28620132278043053, 0.32764478864507274, 0.63561992680419199,
      0.85519470887827775, 2.0678427271897126, 0.46585980524126563}},
    {{-0.69999999999999996, 0.45000000000000001, 0.55000000000000004},
     {0.31982132872641128, 0.65991066436320567, 0.46264302485550457, 0.57637857208584753, 0.63964265745282256,
      1.788354910878742, 0.68126287572597799}},
    {{12.25, -3.5, 7.125},
     {0.15188717827743162, 0.57594358913871579, 0.71929535837021708, 0.91109940360202568, 0.30377435655486318,
      1.2324251631536562, 0.25430517884714332}},
    {{-100.3, 42.420000000000002, -0.001},
     {0.18833979383373861, 0.59416989691686928, 0.65879229027385799, 0.75725875580607815, 0.37667958766747722,
      1.3723694613103958, 0.46473265669495101}},
};
// Canyon A, ridged A, B, ridged B, C, ridged C, river 0, river 1, crater rims,
// crater pits, volcano cones, wide cones; def (0.7, 9.3, 2, 6).
const PointValues FeatureTable[] = {
    {{0.022359, 0.99975000000000003, 0},
     {0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996,
      0.69999999999999996, 0.69999999999999996, 0.049260249795845069, 0, 0, 0, 0}},
    {{0.035979999999999998, 0.99824999999999997, 0.046929999999999999},
     {0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996,
      0.69999999999999996, 0.69999999999999996, 0.076267200867775747, 0, 0, 0.70420565559037351, 0}},
    {{0.043374000000000003, 0.99475000000000002, -0.092688000000000006},
     {0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996,
      0.69999999999999996, 0.29503059951547578, 0.27129921462875745, 0, 0, 0, 0}},
    {{-0.015968, 0.99224999999999997, -0.123227},
     {0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996,
      0.69999999999999996, 0.69999999999999996, 0.35193375711888542, 0.051171601573043325,
      -0.051171601573043325, 0, 0}},
    {{-0.131885, 0.99124999999999996, 0.0054539999999999996},
     {0.43284105102589693, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.22831394327099663,
      0.69999999999999996, 0.50859801150040795, 0.25127726975517012, 0, 0, 0, 0}},
    {{0.151475, 0.98524999999999996, 0.079611000000000001},
     {0.69999999999999996, 0.089820546012803121, 0.69999999999999996, 0, 0.69999999999999996,
      0.69999999999999996, 0.69999999999999996, 0.030022908448575313, 0, 0, 0, 0}},
    {{-0.16822899999999999, 0.98475000000000001, 0.044345000000000002},
     {0.23967128608961971, 0.69999999999999996, 0.25456423803072314, 0.69999999999999996, 0.69999999999999996,
      0.69999999999999996, 0.69999999999999996, 0.048765823339522403, 0, 0, 0.39290866379980638, 0}},
    {{-0.14410100000000001, 0.98324999999999996, -0.1116},
     {0.69999999999999996, 0.050785581886374449, 0.69999999999999996, 0.54522035562799942,
      0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.02217680403364479, 0, 0, 0, 0}},
    {{-0.16101799999999999, 0.96525000000000005, 0.20582900000000001},
     {0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996, 0.69999999999999996,
      0.69999999999999996, 0.69999999999999996, 0.43865449447218074, 0, -0.69999999999999996,
      2.8712210785193077, 1.7603849228583708}},
    {{0.12305099999999999, 0.95025000000000004, -0.28615299999999999},
     {0.69999999999999996, 0.037214319341667412, 0.69999999999999996, 0.6442088884929148, 0.69999999999999996,
      0.15778572169456093, 0.69999999999999996, 0.14994888167513237, 0, 0, 0, 0}},
};
// Both points have length 1, for example 0.36² + 0.48² + 0.8² = 0.1296 + 0.2304 + 0.64.
const PointValue AsteroidTable[] = {
    {{0.59999999999999998, 0.80000000000000004, 0}, 0.0005843659589280124},
    {{0.35999999999999999, 0.47999999999999998, -0.80000000000000004}, 0.00057992726070820019},
};

TEST(Noise, SimplexMatchesTheIndependentModel) {
    for (const PointValue& c : SimplexTable)
        EXPECT_NEAR(SimplexNoise(c.p), c.value, 1e-14) << c.p.x << " " << c.p.y << " " << c.p.z;
}

// Positive values are truncated; zero and negative ones are truncated and then lowered by one. So
// -2.5 goes to -2 and then -3, but -3.0 also goes on to -4, and 0.0 to -1. std::floor would differ
// on those last two, and the tables depend on the cells chosen here.
TEST(Noise, FloorTruncatesInSixtyFourBits) {
    struct Case {
        double v;
        int64_t floor;
    };
    const Case cases[] = {
        {0.0, -1}, {2.5, 2}, {-2.5, -3}, {-3.0, -4}, {3e10, 30000000000}, {-3e10, -30000000001}};
    for (const Case& c : cases)
        EXPECT_EQ(NoiseFloor(c.v), c.floor) << c.v;
    // Converting NaN or infinity to an integer is undefined in C++, so these need a fixed answer
    // of their own.
    EXPECT_EQ(NoiseFloor(NAN), 0);
    EXPECT_EQ(NoiseFloor(INFINITY), 0);
}

TEST(Noise, ZeroOnTheLatticeAndBoundedElsewhere) {
    // Lattice vertices in input space: integer (i, j, k) unskewed by (i+j+k)/6.
    for (int i = -3; i <= 3; ++i)
        for (int j = -2; j <= 2; ++j)
            for (int k = -1; k <= 1; ++k) {
                // For (1, 0, 0) t is 1/6 and the point is (5/6, -1/6, -1/6). Sixths are not exact
                // in binary, so the point can miss the vertex by a rounding error, which is why
                // the check allows 1e-12; the origin has no such error and is compared exactly.
                const double t = (i + j + k) / 6.0;
                EXPECT_NEAR(SimplexNoise(vector3d(i - t, j - t, k - t)), 0.0, 1e-12) << i << j << k;
            }
    EXPECT_EQ(SimplexNoise(vector3d(0, 0, 0)), 0.0);
    double most = 0.0;
    for (int n = 0; n < 20000; ++n) {
        // Sines and cosines of unrelated steps scatter the points without a random generator, so
        // each run tests the same ones. z climbs from -100 to about 162, which covers both signs.
        const vector3d p(std::sin(n * 0.37) * 7.1, std::cos(n * 0.113) * 5.3, n * 0.0131 - 100.0);
        most = std::max(most, std::fabs(SimplexNoise(p)));
    }
    // The lower bound matters as much as the upper: noise that was 0 everywhere would pass the
    // lattice check and the limit of 1.05.
    EXPECT_GT(most, 0.5);
    EXPECT_LT(most, 1.05);
}

TEST(Noise, OctaveFunctionsMatchTheIndependentModel) {
    const FracDef def{0.8, 3.7, 2.0, 5};
    for (const PointValues& c : OctaveTable) {
        SCOPED_TRACE(c.p.x);
        // Three columns can be checked by hand from the first. In the first row OctaveSum is
        // -0.4276, so Fbm is (1 - 0.4276) / 2 = 0.2862, Billow is 2 x 0.4276 = 0.8552 and Sqrt is
        // the root of 10 x 0.4276, 2.0678.
        const double got[] = {OctaveSum(def, 0.6, c.p),     FbmNoise(def, 0.6, c.p),
                              RidgedNoise(def, 0.6, c.p),   RidgedNoise3(def, 0.6, c.p),
                              BillowNoise(def, 0.6, c.p),   SqrtNoise(def, 0.6, c.p),
                              TurbulentNoise(def, 0.6, c.p)};
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(got[i], c.v[i], 1e-13) << i;
    }
}

// With no octaves to add, each function must return its starting value without dividing by zero or
// reading unset fields. The sum is 0, which Fbm maps to the middle of its range, 0.5, while the
// ridged forms start from 1.
TEST(Noise, EmptyDefinitionGivesTheConstantSums) {
    // A record no constructor set: no octaves.
    const FracDef none;
    const vector3d p(0.3, -0.4, 0.866);
    EXPECT_EQ(OctaveSum(none, 0.5, p), 0.0);
    EXPECT_EQ(FbmNoise(none, 0.5, p), 0.5);
    EXPECT_EQ(RidgedNoise(none, 0.5, p), 1.0);
    EXPECT_EQ(RidgedNoise3(none, 0.5, p), 1.0); // three octaves at frequency 0: noise of the origin
    EXPECT_EQ(BillowNoise(none, 0.5, p), 0.0);
    EXPECT_EQ(SqrtNoise(none, 0.5, p), 0.0);
    EXPECT_EQ(TurbulentNoise(none, 0.5, p), 0.0);
    EXPECT_EQ(CraterRims(none, p), 0.0);
    EXPECT_EQ(VolcanoCones(none, p), 0.0);
    // Takes its octave count as an argument instead of from a definition; a count of 0 must give
    // the same middle value.
    EXPECT_EQ(FbmNoiseN(0, 0.5, 2.0, p), 0.5);
}

TEST(Noise, FeatureFunctionsMatchTheIndependentModel) {
    const FracDef def{0.7, 9.3, 2.0, 6};
    for (const PointValues& c : FeatureTable) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
        // Same order as the columns of FeatureTable. A 0.7 in the canyon and first river columns
        // equals the definition's amplitude. Each of the twelve columns has at least one row with
        // a value other than 0 or 0.7, so a function that returned just a constant would fail.
        const double got[] = {
            CanyonBandA(def, c.p),       CanyonBandRidgedA(def, c.p), CanyonBandB(def, c.p),
            CanyonBandRidgedB(def, c.p), CanyonBandC(def, c.p),       CanyonBandRidgedC(def, c.p),
            RiverBand(def, c.p, 0),      RiverBand(def, c.p, 1),      CraterRims(def, c.p),
            CraterPits(def, c.p),        VolcanoCones(def, c.p),      VolcanoConesWide(def, c.p)};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(got[i], c.v[i], 1e-12) << i;
    }
}

// Checks signs alone, over 2000 directions and a definition the tables don't use. The bounds
// include 0 because rims and pits are exactly 0 at many points, as the feature table shows.
TEST(Noise, SignsOfTurbulenceAndPits) {
    const FracDef def{1.0, 11.0, 2.0, 7};
    for (int n = 0; n < 2000; ++n) {
        const vector3d p =
            vector3d(std::sin(n * 1.1), std::cos(n * 0.7), std::sin(n * 0.3 + 1.0)).Normalized();
        EXPECT_GE(TurbulentNoise(def, 0.5, p), 0.0);
        EXPECT_LE(CraterPits(def, p), 0.0);
        EXPECT_GE(CraterRims(def, p), 0.0);
    }
}

TEST(Noise, AsteroidHeightMatchesTheModel) {
    auto body = MakeBody(SystemBody::PLANET_ASTEROID, 0x12345678);
    // Names the height and colour classes directly, so the choice rules of Instance play no part
    // in the result.
    TerrainGenerator<TerrainHeightAsteroid, TerrainColorAsteroid> t(body.get());
    for (const PointValue& c : AsteroidTable) {
        // Starts at a value far from the table's, so a call that wrote nothing would fail. The
        // single point and height are passed as arrays of length 1.
        double h = -1.0;
        t.GetHeights(&c.p, &h, 1);
        // The heights are near 5.8e-4, so this tolerance is about 2e-12 of the value; the 1e-12
        // used for the features would be far looser here.
        EXPECT_NEAR(h, c.value, 1e-15);
    }
}

} // namespace
