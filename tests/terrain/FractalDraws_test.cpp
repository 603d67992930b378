/*
 * Compares what the terrain constructors draw from the random stream and store in fracDefs with
 * figures from a separate model. For each table row the height class is built by name, its records
 * are compared slot by slot, and the stream's next output then shows whether the right number of
 * draws was taken. The other tests check values that follow from the body's shape or from a draw
 * made by the colour class. All of this is settled during construction, so no heights or colours
 * are computed here.
 */
#include "TerrainTestBody.h"

#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Expected content of one fracDefs slot. Lacunarity has no field because the test asks for 2 in
// every record. A slot with 0 octaves counts as unset, so octaves must not be 0 here.
struct Record {
    int index;
    double amplitude, frequency;
    int octaves;
};
// records lists just the slots the class sets; an empty list means none. The two checks catch
// different mistakes: MountainsVolcano and RuggedLava share the next output 2497960469, so they
// leave the stream at the same point, yet they turn their draws into different records.
struct Draws {
    const char* height;
    uint32_t next; // the terrain's next output once the height class has drawn
    std::vector<Record> records;
};

// From tests/terrain/terrain_model.py (MakeBody seed 0x12345678).
const Draws Model[] = {
    {"Flat", 4279854306u, {}},
    {"BarrenRock", 4279854306u, {}},
    {"Asteroid",
     2931582600u,
     {{0, 0.050000000000000003, 6.3781350000000003, 7}, {1, 0.29999999999999999, 115.50070594561666, 12}}},
    {"Asteroid2",
     1794455925u,
     {{0, 0.050000000000000003, 6.3781350000000003, 7},
      {1, 0.29999999999999999, 115.50070594561666, 12},
      {2, 1, 8.2142983250801951, 16},
      {3, 0.070000000000000007, 6.3781350000000003, 14},
      {4, 0.050000000000000003, 7.9726687500000004, 13}}},
    {"HillsRivers",
     3385937791u,
     {{0, 1, 426208.81974044337, 1},
      {1, 1, 189536.37371019792, 2},
      {2, 8.0000000000000005e-09, 198341.86031437744, 2},
      {3, 1, 0.40136307893393275, 11},
      {4, 1.0000000000000001e-05, 63.781350000000003, 7},
      {5, 9.9999999999999995e-07, 7.4065848724564347, 14},
      {6, 1.9999999999999999e-07, 388.92865109349606, 9}}},
    {"MountainsCraters",
     3501883264u,
     {{0, 1, 0.63983980257329509, 19},
      {1, 0.29999999999999999, 154.38053623261789, 12},
      {2, 1, 9.7482199138513863, 15},
      {3, 0.29999999999999999, 688.49592118156443, 9},
      {4, 1, 3.8741681374671018, 17},
      {5, 0.050000000000000003, 7.9726687500000004, 10},
      {6, 0.050000000000000003, 6.3781350000000003, 7}}},
    {"MountainsRidged",
     3077556815u,
     {{0, 1, 0.63983980257329509, 19},
      {1, 1, 8.2142983250801951, 17},
      {2, 0.90000000000000013, 8.9398099506307354, 17},
      {3, 1, 0.43368552639602076, 14},
      {4, 1, 3.7440952385083572, 17},
      {5, 0.16, 68.205895602243643, 13},
      {6, 0.080000000000000002, 6.1557083156704451, 7},
      {7, 1, 0.57346770163226024, 17},
      {8, 0.12, 49.838658477390972, 8},
      {9, 0.080000000000000002, 521.44624691147908, 10}}},
    {"MountainsVolcano",
     2497960469u,
     {{0, 1, 0.63983980257329509, 19},
      {1, 1, 8.2142983250801951, 16},
      {2, 0.80000000000000004, 80.844861452410441, 12},
      {3, 0.80000000000000004, 5.4210690799502599, 16},
      {4, 1, 3.7440952385083572, 17},
      {5, 0.69999999999999996, 297.77261541207918, 11},
      {6, 0.69999999999999996, 300.21717509496324, 11},
      {7, 2.1669450998466124, 1.2756270000000001, 13},
      {8, 0.5, 3.1890675000000002, 15}}},
    {"RuggedLava",
     2497960469u,
     {{0, 1, 0.63983980257329509, 19},
      {1, 1, 8.2142983250801951, 16},
      {2, 1, 64.675889161928353, 13},
      {3, 1, 4.3368552639602074, 17},
      {4, 1, 3.7440952385083572, 17},
      {5, 0.29999999999999999, 694.80276929485137, 9},
      {6, 0.29999999999999999, 1.0630225, 6},
      {7, 0.29999999999999999, 2.126045, 12},
      {8, 0.40000000000000002, 1.5945337500000001, 16},
      {9, 0.00029999999999999997, 78789.57729497418, 6}}},
    {"RuggedDesert",
     3385937791u,
     {{0, 0.10000000000000001, 3.1890675000000002, 4},
      {1, 0.90000000000000013, 0.07705158632142356, 20},
      {2, 1, 410.71491625400972, 10},
      {3, 0.29999999999999999, 20.582327813838784, 14},
      {4, 1, 387.41681374671026, 10},
      {5, 0.02, 53.820295124588966, 4},
      {6, 0.20000000000000001, 6.3781350000000003, 13},
      {7, 0.34999999999999998, 4.2520899999999999, 14},
      {8, 0.20000000000000001, 2.126045, 15},
      {9, 0.00050000000000000001, 78049.379312584191, 1}}},
    {"WaterSolid",
     3366165959u,
     {{0, 1, 0.063995275251078551, 23},
      {1, 0.29999999999999999, 154.38053623261789, 12},
      {2, 1, 1.2935177832385671, 18},
      {3, 0.40000000000000002, 1.5945337500000001, 18},
      {4, 0.40000000000000002, 1.2756270000000001, 18},
      {5, 0.40000000000000002, 0.425209, 9}}},

};

// The colour class is the same for all builders and must not draw. A colour class that does, as
// Volcanic does below, would move the stream past the output stored in Draws::next.
template <typename H>
RefCountedPtr<Terrain> BuildDrawn(const SystemBody* body) {
    return RefCountedPtr<Terrain>(new TerrainGenerator<H, TerrainColorRock>(body));
}

// The keys must equal the height names in Model. For a row without an entry here, at() throws
// std::out_of_range, so the test fails instead of passing over the row.
const std::map<std::string, std::function<RefCountedPtr<Terrain>(const SystemBody*)>> Builders = {
    {"Flat", BuildDrawn<TerrainHeightFlat>},
    {"BarrenRock", BuildDrawn<TerrainHeightBarrenRock>},
    {"Asteroid", BuildDrawn<TerrainHeightAsteroid>},
    {"Asteroid2", BuildDrawn<TerrainHeightAsteroid2>},
    {"HillsRivers", BuildDrawn<TerrainHeightHillsRivers>},
    {"MountainsCraters", BuildDrawn<TerrainHeightMountainsCraters>},
    {"MountainsRidged", BuildDrawn<TerrainHeightMountainsRidged>},
    {"MountainsVolcano", BuildDrawn<TerrainHeightMountainsVolcano>},
    {"RuggedLava", BuildDrawn<TerrainHeightRuggedLava>},
    {"RuggedDesert", BuildDrawn<TerrainHeightRuggedDesert>},
    {"WaterSolid", BuildDrawn<TerrainHeightWaterSolid>},
};

TEST(FractalDraws, HeightClassesDrawAndDefineAsTheModel) {
    // The seed must be the one the model's figures were made with, or neither the drawn
    // frequencies nor the next outputs would match.
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 0x12345678);
    for (const Draws& d : Model) {
        SCOPED_TRACE(d.height);
        RefCountedPtr<Terrain> t = Builders.at(d.height)(body.get());
        int set = 0;
        // Counts the slots in use. Together with the checks below, an equal count rules out stray
        // slots: if a class with two records also set a third slot, both records would match but
        // the count would be 3.
        for (int i = 0; i < 10; ++i)
            set += t->fracDefs[i].octaves != 0;
        EXPECT_EQ(set, int(d.records.size()));
        for (const Record& r : d.records) {
            SCOPED_TRACE(r.index);
            const Terrain::FracDef& def = t->fracDefs[r.index];
            // The table has up to 17 significant digits, enough to restore a double, and this
            // comparison still allows 4 units in the last place.
            EXPECT_DOUBLE_EQ(def.amplitude, r.amplitude);
            EXPECT_DOUBLE_EQ(def.frequency, r.frequency);
            EXPECT_EQ(def.octaves, r.octaves);
            EXPECT_EQ(def.lacunarity, 2.0);
        }
        // Reading the output advances the stream, so it is done once per terrain. One draw too
        // many or too few in the constructor leaves the stream elsewhere and gives a different
        // number.
        EXPECT_EQ(t->rand.Int32(), d.next);
    }
}

// Uses the table's seed, so the next outputs stored for RuggedLava and Flat are the very numbers
// Volcanic draws. With another seed both remainders would have to be worked out again.
TEST(FractalDraws, VolcanicTakesOneMoreDrawForLava) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 0x12345678);
    // After RuggedLava's draws the model's next output is 2497960469: 69 mod 100, lava.
    TerrainGenerator<TerrainHeightRuggedLava, TerrainColorVolcanic> t(body.get());
    // Compares the whole field, so no other effect may be set alongside lava.
    EXPECT_EQ(t.surfaceEffects, TerrainEffect::Lava);
    // Flat draws nothing, so Volcanic sees 4279854306: 6 mod 100, no lava.
    TerrainGenerator<TerrainHeightFlat, TerrainColorVolcanic> flat(body.get());
    EXPECT_EQ(flat.surfaceEffects, 0u);
}

TEST(FractalDraws, StarAndGiantColoursScaleWithTheEllipsoid) {
    auto star = MakeBody(SystemBody::STAR_G, 3);
    star->radius = fixed(int64_t(1) << 32);
    star->mass = fixed(int64_t(1) << 32);
    star->aspectRatio = fixed(3, 2);
    TerrainGenerator<TerrainHeightEllipsoid, TerrainColorStarG> t(star.get());
    // The relief is the aspect ratio less 1: 1.5 - 1 = 0.5 of the radius, and its inverse is 2.
    EXPECT_DOUBLE_EQ(t.maxHeightRatio, 0.5);
    EXPECT_DOUBLE_EQ(t.maxHeight, t.bodyData.radius * 0.5);
    EXPECT_DOUBLE_EQ(t.invMaxHeightRatio, 2.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(t.fracDefs[i].amplitude, 0.1);
    EXPECT_DOUBLE_EQ(t.fracDefs[0].frequency, t.planetRadius / 8e8);
    EXPECT_EQ(t.fracDefs[4].octaves, 0);

    // Round: no relief, zero amplitudes and inverse rather than 0/0 and 1/0.
    star->aspectRatio = fixed(1, 1);
    // Needs a second terrain, because these values are worked out from the body at construction; t
    // keeps those for 1.5.
    TerrainGenerator<TerrainHeightEllipsoid, TerrainColorStarG> round(star.get());
    EXPECT_EQ(round.maxHeight, 0.0);
    EXPECT_EQ(round.invMaxHeightRatio, 0.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(round.fracDefs[i].amplitude, 0.0);
}

TEST(FractalDraws, VolcanoConesHaveAFixedHeightInMetres) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 5);
    TerrainGenerator<TerrainHeightMountainsRiversVolcano, TerrainColorRock> t(body.get());
    // Amplitudes are fractions of maxHeight, so a fixed height has to be divided by it. A
    // maxHeight of 10000 would give 2.0, which shows that this amplitude can exceed 1.
    EXPECT_DOUBLE_EQ(t.fracDefs[7].amplitude, 20000.0 / t.maxHeight);
}

} // namespace
