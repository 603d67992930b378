/*
 * Checks which height and colour generators a body gets from Instance, over a table of bodies of
 * many types. Each row of Choices is turned into a SystemBody by BodyFor, given to Instance, and
 * judged by the generator names the terrain reports. Later tests reuse rows by their position in
 * the table to look at a rule's border, the repeatability of a terrain, its surface effects, and
 * the solid colours and flat heights themselves.
 */
#include "TerrainTestBody.h"

#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tenths as the choice rules compare them: floor(n x 2^32 / 10).
fixed Tenths(int n) {
    // Dividing in fixed point drops the remainder instead of going through a double, so a row
    // placed exactly on a threshold compares equal to it.
    return fixed(n, 10);
}

// One body and the two generator names it must get. The remainders in the labels are of e, not of
// the seed: seed 0 gives e = 56534797, which leaves 4 by 7, 5 by 8 and 7 by 13, so one seed serves
// rules with different numbers of variants.
struct Choice {
    const char* what;
    SystemBodyType::BodyType type;
    uint32_t seed;                       // first outputs e (terrain_model.py): 0 -> 56534797, 1 -> 804228115,
                                         // 2 -> 547308262, 3 -> 404119574, 4 -> 2570786849, 7 -> 3058136586,
                                         // 8 -> 927306562, 12 -> 524467929
    int life, atmos, liquid, ices, volc; // tenths; -1 keeps MakeBody's value
    // Written to the body in every row, with no value that means keep: the 0 of the giant and star
    // rows really sets a temperature of 0.
    int temp;
    const char* height;
    const char* colour;
};

// SurfaceEffects and two other tests pick rows by index from 0, so add new rows at the end; one
// put in earlier shifts their cases. Some neighbours differ in a single input to pin a border:
// with seed 7, T 249 still meets rule 5 (e%9=0, HillsDunes), while T 250 falls through to rule 9
// (e%3=0, HillsCraters2).
const Choice Choices[] = {
    {"giant e%7=6 is Saturn again", SystemBody::PLANET_GAS_GIANT, 12, -1, -1, -1, -1, -1, 0, "Flat",
     "GGSaturn"},
    {"giant e%7=1", SystemBody::PLANET_GAS_GIANT, 4, -1, -1, -1, -1, -1, 0, "Flat", "GGSaturn"},
    {"giant e%7=0", SystemBody::PLANET_GAS_GIANT, 8, -1, -1, -1, -1, -1, 0, "Flat", "GGJupiter"},
    {"giant e%7=4", SystemBody::PLANET_GAS_GIANT, 0, -1, -1, -1, -1, -1, 0, "Flat", "GGNeptune2"},
    {"B hypergiant is flat", SystemBody::STAR_B_HYPER_GIANT, 0, -1, -1, -1, -1, -1, 0, "Flat", "Solid"},
    {"M Wolf-Rayet is flat", SystemBody::STAR_M_WF, 0, -1, -1, -1, -1, -1, 0, "Flat", "Solid"},
    {"B Wolf-Rayet", SystemBody::STAR_B_WF, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "Solid"},
    {"O hypergiant", SystemBody::STAR_O_HYPER_GIANT, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "Solid"},
    {"F star", SystemBody::STAR_F, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "Solid"},
    {"black hole", SystemBody::STAR_IM_BH, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "Solid"},
    {"brown dwarf", SystemBody::BROWN_DWARF, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarBrownDwarf"},
    {"white dwarf", SystemBody::WHITE_DWARF, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarWhiteDwarf"},
    {"M star e%4=3", SystemBody::STAR_M, 1, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarG"},
    {"M star e%4=1", SystemBody::STAR_M_SUPER_GIANT, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarM"},
    {"M star e%4=2", SystemBody::STAR_M_GIANT, 2, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarK"},
    {"K giant e%4=3", SystemBody::STAR_K_GIANT, 1, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarG"},
    {"K star e%4=1", SystemBody::STAR_K, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarK"},
    {"G star e%2=0", SystemBody::STAR_G, 2, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarWhiteDwarf"},
    {"G hypergiant e%2=1", SystemBody::STAR_G_HYPER_GIANT, 0, -1, -1, -1, -1, -1, 0, "Ellipsoid", "StarG"},
    {"gravpoint", SystemBody::GRAVPOINT, 0, -1, -1, -1, -1, -1, 0, "Flat", "Solid"},
    {"surface starport", SystemBody::STARPORT_SURFACE, 0, -1, -1, -1, -1, -1, 0, "Flat", "Solid"},
    {"asteroid e%8=5", SystemBody::PLANET_ASTEROID, 0, -1, -1, -1, -1, -1, 0, "Asteroid2", "BandedRock"},
    {"asteroid e%8=6", SystemBody::PLANET_ASTEROID, 2, -1, -1, -1, -1, -1, 0, "Asteroid3", "Rock"},
    {"asteroid e%8=1", SystemBody::PLANET_ASTEROID, 4, -1, -1, -1, -1, -1, 0, "Asteroid2", "Asteroid"},
    {"rule 1 warm", SystemBody::PLANET_TERRESTRIAL, 0, 8, 3, 5, 0, 0, 300, "MountainsRivers", "EarthLike"},
    {"rule 1 cold (T 240), e%10=2", SystemBody::PLANET_TERRESTRIAL, 2, 8, 3, 5, 0, 0, 240, "HillsDunes",
     "Desert"},
    {"life exactly 0.7: rule 2, e%12=1", SystemBody::PLANET_TERRESTRIAL, 0, 7, 3, 5, 0, 0, 300, "HillsRivers",
     "TFGood"},
    {"rule 2 cold, e%13=7", SystemBody::PLANET_TERRESTRIAL, 0, 5, 3, 5, 0, 0, 240, "MountainsRiversVolcano",
     "Ice"},
    {"rule 3 warm, e%13=0", SystemBody::PLANET_TERRESTRIAL, 8, 2, 2, 5, 0, 0, 300, "HillsRidged", "TFPoor"},
    {"rule 3 cold, e%13=1", SystemBody::PLANET_TERRESTRIAL, 3, 2, 2, 5, 0, 0, 200, "HillsRivers", "Ice"},
    {"rule 4, e%8=5", SystemBody::PLANET_TERRESTRIAL, 0, 0, 3, 0, 0, 0, 300, "MountainsRiversVolcano",
     "Desert"},
    {"rule 5, e%9=0", SystemBody::PLANET_TERRESTRIAL, 7, 0, 0, 5, 9, 0, 249, "HillsDunes", "Ice"},
    {"T 250 fails rule 5: rule 9, e%3=0", SystemBody::PLANET_TERRESTRIAL, 7, 0, 0, 5, 9, 0, 250,
     "HillsCraters2", "Rock"},
    {"rule 6 lively", SystemBody::PLANET_TERRESTRIAL, 0, 6, 0, 5, 0, 8, 300, "RuggedLava", "TFGood"},
    {"rule 6 some life", SystemBody::PLANET_TERRESTRIAL, 0, 3, 0, 5, 0, 8, 300, "RuggedLava", "TFPoor"},
    {"rule 6 lifeless", SystemBody::PLANET_TERRESTRIAL, 0, 0, 0, 5, 0, 8, 300, "RuggedLava", "Volcanic"},
    {"rule 7, e%14=11", SystemBody::PLANET_TERRESTRIAL, 0, 2, 0, 5, 0, 0, 300, "Barren Rock", "Ice"},
    {"rule 8, e%6=2", SystemBody::PLANET_TERRESTRIAL, 3, 0, 2, 5, 0, 0, 300, "RuggedDesert", "Rock"},
    {"rule 9, e%3=1", SystemBody::PLANET_TERRESTRIAL, 0, 0, 0, 5, 0, 0, 300, "MountainsCraters2", "Rock"},
};

// Starts from MakeBody's values and overwrites just what the row sets. The caller owns the body.
std::unique_ptr<SystemBody> BodyFor(const Choice& c) {
    auto body = MakeBody(c.type, c.seed);
    // The test is for not negative rather than not zero, because 0 is a real setting: the lifeless
    // row of rule 6 depends on life being 0.
    if (c.life >= 0)
        body->life = Tenths(c.life);
    if (c.atmos >= 0)
        body->atmosDensity = Tenths(c.atmos);
    if (c.liquid >= 0)
        body->volatileLiquid = Tenths(c.liquid);
    if (c.ices >= 0)
        body->volatileIces = Tenths(c.ices);
    if (c.volc >= 0)
        body->volcanicity = Tenths(c.volc);
    body->averageTemp = c.temp;
    // Gives stars a ratio of 1.1, whatever MakeBody set; other bodies keep theirs.
    if (body->GetSuperType() == SUPERTYPE_STAR)
        body->aspectRatio = fixed(11, 10);
    return body;
}

// Names are compared as text, and the trace puts the row's label into a failure, since the line
// number is the same for all rows.
TEST(InstanceTerrain, ChoiceTable) {
    for (const Choice& c : Choices) {
        SCOPED_TRACE(c.what);
        auto body = BodyFor(c);
        RefCountedPtr<Terrain> t = Instance(*body);
        EXPECT_STREQ(t->GetHeightFractalName(), c.height);
        EXPECT_STREQ(t->GetColorFractalName(), c.colour);
    }
}

TEST(InstanceTerrain, LifeJustAboveSevenTenthsMeetsRuleOne) {
    // Row 26, whose life of exactly 0.7 falls to rule 2 and gives TFGood.
    Choice c = Choices[26];
    auto body = BodyFor(c);
    // The smallest step a fixed can take: Tenths(7) is 3006477107 raw, so life becomes 3006477108.
    // That alone moves the body to rule 1, which shows that the rule asks for more than 0.7 and
    // not for 0.7 itself.
    body->life = fixed(Tenths(7).v + 1);
    EXPECT_STREQ(Instance(*body)->GetColorFractalName(), "EarthLike");
}

// Builds two terrains from one body and compares them exactly, without a tolerance, as the same
// steps on the same input must give the same bits.
TEST(InstanceTerrain, SameBodyGivesTheSameTerrain) {
    for (const Choice& c : Choices) {
        SCOPED_TRACE(c.what);
        auto body = BodyFor(c);
        RefCountedPtr<Terrain> a = Instance(*body), b = Instance(*body);
        EXPECT_EQ(a->maxHeight, b->maxHeight);
        EXPECT_EQ(a->surfaceEffects, b->surfaceEffects);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(a->fracDefs[i].amplitude, b->fracDefs[i].amplitude);
            EXPECT_EQ(a->fracDefs[i].frequency, b->fracDefs[i].frequency);
            EXPECT_EQ(a->fracDefs[i].octaves, b->fracDefs[i].octaves);
        }
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(a->tintDimDark[i], b->tintDimDark[i]);
        // Drawing advances both generators, so this comes last. Equal next values suggest that
        // both terrains drew equally many numbers while being built, which the fields above could
        // miss.
        EXPECT_EQ(a->rand.Int32(), b->rand.Int32());
    }
}

TEST(InstanceTerrain, SurfaceEffects) {
    struct Case {
        // Position in Choices: 24, 26 and 28 are the warm rows of rules 1, 2 and 3, 25 and 27 the
        // cold rows of rules 1 and 2, 37 is rule 8 and 0 a gas giant.
        int choice;
        uint32_t effects;
    };
    // Rows of Choices: EarthLike, TFGood, TFPoor and Water; Desert, Ice, Rock none.
    const Case cases[] = {{24, TerrainEffect::Water},
                          {26, TerrainEffect::Water},
                          {28, TerrainEffect::Water},
                          {25, 0},
                          {27, 0},
                          {37, 0},
                          {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Choices[c.choice].what);
        EXPECT_EQ(Instance(*BodyFor(Choices[c.choice]))->surfaceEffects, c.effects);
    }
}

// The black hole and the gravpoint are both named Solid in the table, so only the colours returned
// here tell them apart.
TEST(InstanceTerrain, SolidColoursAndFlatHeights) {
    auto star = BodyFor(Choices[9]); // black hole
    RefCountedPtr<Terrain> black = Instance(*star);
    EXPECT_EQ(black->GetColor(vector3d(0, 1, 0), 0.3, vector3d(0, 1, 0)), vector3d(0, 0, 0));
    // The body is a temporary that ends with this statement, so the calls on this terrain below
    // rely on it no longer reading the body.
    RefCountedPtr<Terrain> white = Instance(*BodyFor(Choices[19]));
    EXPECT_EQ(white->GetColor(vector3d(1, 0, 0), -2.0, vector3d(0, 0, 1)), vector3d(1, 1, 1));
    const vector3d dirs[3] = {{1, 0, 0}, {0, 1, 0}, {0.6, 0, 0.8}};
    // Filled with 9 so that a written 0 differs from an untouched entry; the fourth lies just past
    // the count of 3.
    double heights[4] = {9, 9, 9, 9};
    white->GetHeights(dirs, heights, 3);
    EXPECT_EQ(heights[0], 0.0);
    EXPECT_EQ(heights[2], 0.0);
    EXPECT_EQ(heights[3], 9.0); // only count entries are written
}

} // namespace
