/*
 * Checks two height generators and one colour generator against stored values at five unit
 * directions, such as (0.6, 0.8, 0). The tables hold only for the seed both tests pass to
 * MakeBody, so a change of seed needs new tables.
 */
#include "TerrainTestBody.h"

#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

namespace {

// From tests/terrain/noise_model.py: whole fractals of MakeBody(..., 0x12345678)
// (sea level 0), written there from their formulas.
struct ModelHeights {
    vector3d p;
    double v[2]; // HillsRidged, MountainsVolcano
};
const ModelHeights HeightTable[] = {
    {{0.59999999999999998, 0.80000000000000004, 0}, {0.0015559751272338461, 0.00023471578409854155}},
    {{0.35999999999999999, 0.47999999999999998, -0.80000000000000004},
     {0.0014881771394140602, 0.00021320858211425702}},
    {{-0.47999999999999998, 0.59999999999999998, 0.64000000000000001},
     {0.0013096670262085191, 0.00020659581813057629}},
    {{0, -0.28000000000000003, 0.95999999999999996}, {0.0010855827826429239, 0.00028683879653978398}},
    {{-0.80000000000000004, 0, -0.59999999999999998}, {0.0011059779758326475, 0.00014240707238921197}},
};
struct Colour {
    vector3d p, colour;
};
// In each row green is red plus 0.1, as in 0.452 and 0.552, and blue is higher still, so swapped
// channels would fail.
const Colour UranusTable[] = {
    {{0.59999999999999998, 0.80000000000000004, 0},
     {0.45208224487877835, 0.55208224487877833, 0.59745271200066474}},
    {{0.35999999999999999, 0.47999999999999998, -0.80000000000000004},
     {0.41082609219047306, 0.51082609219047304, 0.55986377288465328}},
    {{-0.47999999999999998, 0.59999999999999998, 0.64000000000000001},
     {0.41441391034293723, 0.51441391034293726, 0.56313267386800958}},
    {{0, -0.28000000000000003, 0.95999999999999996},
     {0.4071152235704199, 0.50711522357041994, 0.55648275925304924}},
    {{-0.80000000000000004, 0, -0.59999999999999998},
     {0.43454453125000003, 0.53454453125000001, 0.58147390625000006}},
};

TEST(FractalModel, HeightsMatchTheIndependentModel) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 0x12345678);
    // Only heights are read here; TerrainColorRock just fills the second template parameter.
    TerrainGenerator<TerrainHeightHillsRidged, TerrainColorRock> hills(body.get());
    TerrainGenerator<TerrainHeightMountainsVolcano, TerrainColorRock> volcano(body.get());
    for (const ModelHeights& c : HeightTable) {
        // Every height in the table is positive, so a GetHeights that wrote nothing would leave -1
        // and fail.
        double h = -1.0, v = -1.0;
        hills.GetHeights(&c.p, &h, 1);
        volcano.GetHeights(&c.p, &v, 1);
        // Heights go down to about 1.4e-4, so 1e-14 leaves room for little more than rounding. The
        // x printed on failure differs in each row and so names it.
        EXPECT_NEAR(h, c.v[0], 1e-14) << c.p.x;
        EXPECT_NEAR(v, c.v[1], 1e-14) << c.p.x;
    }
}

TEST(FractalModel, GasGiantColourMatchesTheIndependentModel) {
    auto body = MakeBody(SystemBody::PLANET_GAS_GIANT, 0x12345678);
    TerrainGenerator<TerrainHeightFlat, TerrainColorGGUranus> t(body.get());
    for (const Colour& c : UranusTable) {
        // Height 0 goes with the flat height generator, and the direction serves as both vector
        // arguments.
        const vector3d got = t.GetColor(c.p, 0.0, c.p);
        EXPECT_NEAR(got.x, c.colour.x, 1e-14);
        EXPECT_NEAR(got.y, c.colour.y, 1e-14);
        EXPECT_NEAR(got.z, c.colour.z, 1e-14);
    }
}

} // namespace
