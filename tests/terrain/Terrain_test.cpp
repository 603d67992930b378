/*
 * Builds terrains from hand-made bodies and checks the numbers derived from them: seeded draws and
 * colours against a separately computed model, height limits at extreme sizes, fractal definitions
 * and height maps read from files. The earlier tests instantiate a flat, white generator directly
 * and read its members. The height-map tests go through Instance, so the body's file name and type
 * number decide which terrain is built. Their fixture puts a temporary folder ahead of the game
 * data and turns the fatal log path into an exception, which lets a failed load be compared as
 * text.
 */
#include "TerrainTestBody.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Values from tests/terrain/terrain_model.py for MakeBody(..., 0x12345678).
struct TerrainColour {
    double r, g, b;
};
constexpr double ModelMaxHeight = 9229.583158989908;
constexpr double ModelFirstDraw = 0.95816743117757142;
constexpr uint32_t ModelNextAfterBase = 4279854306u;
constexpr TerrainColour ModelColours[][2] = {
    {{0.33718755027512087, 0.30070239896810086, 0.30070239896810086},
     {0.56860792161896823, 0.45512269727755572, 0.31720325850455006}},
    {{0.18518757681304121, 0.14979919343729464, 0.11227932804351544},
     {0.050000211960604252, 0.050000211960604252, 0.050000211960604252}},
    {{0.3780014315620065, 0.3780014315620065, 0.3780014315620065},
     {0.66147324261255569, 0.66147324261255569, 0.66147324261255569}},
    {{0.91419626291588796, 0.91419626291588796, 0.28725003716289299},
     {0.34471780150558251, 0.34471780150558251, 0.15676127753912872}},
};

// Allows a few units in the last place per channel, since the model's arithmetic may round
// differently from the terrain's.
void ExpectColour(const vector3d& got, const TerrainColour& want) {
    EXPECT_DOUBLE_EQ(got.x, want.r);
    EXPECT_DOUBLE_EQ(got.y, want.g);
    EXPECT_DOUBLE_EQ(got.z, want.b);
}

TEST(Terrain, ConstructorDrawsMatchTheIndependentModel) {
    // The seed must be the one the model values were computed for; another seed changes the draws
    // and with them the colours.
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 0x12345678);
    TerrainGenerator<TerrainHeightFlat, TerrainColorWhite> t(body.get());
    EXPECT_DOUBLE_EQ(t.maxHeight, ModelMaxHeight);
    // A raw radius of 1 << 32 is 1.0 Earth radius, here 6378135 m, and the ratio is the maximum
    // height divided by that radius.
    EXPECT_DOUBLE_EQ(t.maxHeightRatio, ModelMaxHeight / 6378135.0);
    EXPECT_DOUBLE_EQ(t.planetRadius, 6378135.0);
    EXPECT_DOUBLE_EQ(t.planetEarthRadii, 1.0);
    EXPECT_EQ(t.firstDraw, ModelFirstDraw);
    // In the row order of ModelColours. Entries 0 and 7 of a set are compared with the row's two
    // colours; a draw skipped or added before them shifts the random stream and so changes them.
    const vector3d* sets[] = {t.tintMetal, t.tintMetalDark, t.tintGrey, t.tintLife};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ExpectColour(sets[s][0], ModelColours[s][0]);
        ExpectColour(sets[s][7], ModelColours[s][1]);
    }
    // Exactly 233 draws: the model's next output follows.
    EXPECT_EQ(t.rand.Int32(), ModelNextAfterBase);
    EXPECT_EQ(t.seaLevel, 0.0);
    // Raw 0x80000000 is half of 1 << 32, so 0.5 is exact and needs no tolerance.
    EXPECT_EQ(t.volcanism, 0.5);
    EXPECT_EQ(t.surfaceEffects, 0u);
    EXPECT_EQ(t.bodyData.name, "Testbody");
    EXPECT_EQ(t.bodyData.path, SystemPath(1, -2, 3, 4, 5));
}

TEST(Terrain, DegenerateRadiusAndMassGiveFiniteRatios) {
    struct Case {
        int64_t radiusRaw, massRaw;
    };
    // Radius zero, both zero, mass zero: each would put a zero under a division in the ratios, the
    // inverses or the height formula.
    const Case cases[] = {{0, int64_t(1) << 32}, {0, 0}, {int64_t(1) << 32, 0}};
    for (const Case& c : cases) {
        auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 7);
        body->radius = fixed(c.radiusRaw);
        body->mass = fixed(c.massRaw);
        TerrainGenerator<TerrainHeightFlat, TerrainColorWhite> t(body.get());
        SCOPED_TRACE(c.radiusRaw);
        for (double v : {t.maxHeight, t.maxHeightRatio, t.invMaxHeightRatio, t.invPlanetRadius})
            EXPECT_TRUE(std::isfinite(v)) << v;
        // Without a radius the height and both quotients are plain 0 rather than 0/0 or 1/0.
        if (c.radiusRaw == 0) {
            EXPECT_EQ(t.maxHeight, 0.0);
            EXPECT_EQ(t.maxHeightRatio, 0.0);
            EXPECT_EQ(t.invPlanetRadius, 0.0);
        } else {
            // Massless: as high as its radius.
            EXPECT_EQ(t.maxHeight, t.planetRadius);
        }
    }
}

// The body keeps Earth's mass, so the height equals the radius because of the size and not, as in
// the massless case above, because the mass is missing.
TEST(Terrain, BodyUnder100MetresHasItsRadiusAsMaxHeight) {
    auto small = MakeBody(SystemBody::PLANET_ASTEROID, 7);
    small->radius = fixed(int64_t(30000)); // about 45 m
    TerrainGenerator<TerrainHeightFlat, TerrainColorWhite> t(small.get());
    EXPECT_LT(t.planetRadius, 100.0);
    EXPECT_EQ(t.maxHeight, t.planetRadius);
    EXPECT_EQ(t.maxHeightRatio, 1.0);
}

TEST(Terrain, SetFracDef) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 1);
    TerrainGenerator<TerrainHeightFlat, TerrainColorWhite> t(body.get());
    // h, w and s are the height, width and smallest octave passed in; the rest is expected.
    // Amplitude is h / maxHeight, frequency is radius / w, and octaves is log2(w / s) rounded up,
    // with 1 as the least.
    struct Case {
        double h, w, s;
        double amplitude, frequency;
        int octaves;
    };
    const double H = t.maxHeight, R = t.planetRadius;
    const Case cases[] = {
        {H, 1e6, 10000, 1.0, R / 1e6, 7},      // log2(100) = 6.64 -> 7
        {0.5 * H, 1024, 1, 0.5, R / 1024, 10}, // exact power of two
        {H, 20, 10, 1.0, R / 20, 1},           // w = 2s: 1 octave
        {H, 10, 10, 1.0, R / 10, 1},           // w = s: log 0 -> at least 1
        {H, 5, 10, 1.0, R / 5, 1},             // w < s: negative -> 1
        {H, 0, 10, 1.0, 0.0, 1},               // zero width: no infinite count or frequency
        {H, INFINITY, 10, 1.0, 0.0, 1},        // infinite width
        {H, 10, 0, 1.0, R / 10, 1},            // zero smallest octave
    };
    for (const Case& c : cases) {
        // The same slot is rewritten for every case, so a value that a degenerate case failed to
        // set would show up as the previous case's.
        t.SetFracDef(3, c.h, c.w, c.s);
        EXPECT_DOUBLE_EQ(t.fracDefs[3].amplitude, c.amplitude) << c.w << " " << c.s;
        EXPECT_EQ(t.fracDefs[3].frequency, c.frequency) << c.w;
        // The frequency doubles per octave, which is why the octave count is a logarithm to base
        // 2.
        EXPECT_EQ(t.fracDefs[3].lacunarity, 2.0);
        EXPECT_EQ(t.fracDefs[3].octaves, c.octaves) << c.w << " " << c.s;
    }
}

// Height-map files written to a temporary folder that heads the game data.
class HeightMapTest : public ::testing::Test {
protected:
    // A type of its own, so that FatalOf catches the fatal path and lets other exceptions fail the
    // test.
    struct FatalCalled : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // The process id in the folder name keeps test programs running at the same time apart. The
    // source is prepended so that its files are found before the game's own.
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("cv_heightmaps_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "heightmaps");
        m_source = std::make_unique<FileSystem::FileSourceFS>(m_dir.string());
        FileSystem::gameDataFiles.PrependSource(m_source.get());
        Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
    }
    // The source is taken off the list before m_source is destroyed, because the list was given a
    // bare pointer.
    void TearDown() override {
        Log::SetFatalHandler(nullptr);
        FileSystem::gameDataFiles.RemoveSource(m_source.get());
        std::filesystem::remove_all(m_dir);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen((m_dir / "heightmaps" / name).string().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Low byte first whatever the host's order: 0x1234 is written as 34 12. Signed samples are
    // cast to uint16_t, which keeps their bits.
    static void Put16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(uint8_t(v & 0xff));
        out.push_back(uint8_t(v >> 8));
    }
    static void PutDouble(std::vector<uint8_t>& out, double d) {
        uint64_t raw;
        std::memcpy(&raw, &d, 8);
        for (int i = 0; i < 8; ++i)
            out.push_back(uint8_t(raw >> (8 * i)));
    }
    // The file need not exist, which the missing-file check relies on. The type selects both the
    // file layout and the terrain's height and colour classes.
    std::unique_ptr<SystemBody> MappedBody(const std::string& file, uint32_t type) {
        auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 99);
        body->heightMapFilename = "heightmaps/" + file;
        body->heightMapFractal = type;
        return body;
    }
    // The fatal message of building a terrain for the body, or "" when none.
    std::string FatalOf(const SystemBody& body) {
        // The terrain is a temporary and is gone again before the function returns; what counts is
        // whether building it threw.
        try {
            Instance(body);
        } catch (const FatalCalled& e) {
            return e.what();
        }
        return "";
    }

    std::filesystem::path m_dir;
    std::unique_ptr<FileSystem::FileSourceFS> m_source;
};

TEST_F(HeightMapTest, Type0IsReadWidthFirstAndSampledByLatitudeAndLongitude) {
    // 4 columns x 3 rows; sample = 100 x row + column.
    std::vector<uint8_t> bytes;
    // Type 0 has a four-byte header, width then height, followed by the samples row by row.
    Put16(bytes, 4);
    Put16(bytes, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            Put16(bytes, uint16_t(int16_t(100 * r + c)));
    bytes.push_back(0xee); // trailing bytes are ignored
    Write("t0.bin", bytes);
    auto body = MappedBody("t0.bin", 0);
    RefCountedPtr<Terrain> t = Instance(*body);
    EXPECT_STREQ(t->GetHeightFractalName(), "Mapped");
    EXPECT_STREQ(t->GetColorFractalName(), "EarthLikeHeightmapped");
    ASSERT_EQ(t->heightMapWidth, 4);
    ASSERT_EQ(t->heightMapHeight, 3);
    // Index 11 is row 2, column 3: 100 x 2 + 3 = 203, so type 0 samples are stored without
    // scaling.
    EXPECT_EQ(t->heightMap[4 * 2 + 3], 203.0);
    // Type 0 takes its maximum height from the mass formula.
    EXPECT_DOUBLE_EQ(t->maxHeight, ModelMaxHeight);

    // North pole: row 0 at longitude 0 (px = 1.5 between columns 1 and 2).
    // A linear ramp is reproduced exactly by the cubic: 1.5 + 0.1.
    EXPECT_NEAR(t->SampleHeightMap(vector3d(0, 1, 0)), 1.5 + 0.1, 1e-12);
    // South pole: row 2.
    EXPECT_NEAR(t->SampleHeightMap(vector3d(0, -1, 0)), 201.5 + 0.1, 1e-12);
    // (0, 0, -1): longitude +pi, the last column, on the equator (row 1).
    EXPECT_NEAR(t->SampleHeightMap(vector3d(0, 0, -1)), 103.0 + 0.1, 1e-9);
    // Out-of-range y is taken as the pole.
    EXPECT_NEAR(t->SampleHeightMap(vector3d(0, 1.0000001, 0)), 1.5 + 0.1, 1e-12);
}

TEST_F(HeightMapTest, Type1IsReadHeightFirstWithScaleAndOffset) {
    std::vector<uint8_t> bytes;
    // Rows and columns differ, so reading the two header words in the wrong order would swap the
    // sizes checked below.
    Put16(bytes, 2); // rows
    Put16(bytes, 3); // columns
    PutDouble(bytes, 2.5);
    PutDouble(bytes, -10.0);
    for (int i = 0; i < 6; ++i)
        Put16(bytes, uint16_t(i * 1000));
    Write("t1.bin", bytes);
    auto body = MappedBody("t1.bin", 1);
    RefCountedPtr<Terrain> t = Instance(*body);
    EXPECT_STREQ(t->GetHeightFractalName(), "Mapped2");
    EXPECT_STREQ(t->GetColorFractalName(), "Rock2");
    EXPECT_EQ(t->heightMapWidth, 3);
    EXPECT_EQ(t->heightMapHeight, 2);
    // The last sample is 5 x 1000 = 5000; scaled by 2.5 and moved by -10 it becomes 12490.
    EXPECT_EQ(t->heightMap[5], 5000 * 2.5 - 10.0);
    EXPECT_EQ(t->heightMapScale, 2.5);
    // Unlike type 0, the limit comes from the 16-bit range and the file's scale: 65536 x 1.1 x 2.5
    // = 180224.
    EXPECT_EQ(t->maxHeight, 65536.0 * 1.1 * 2.5);
}

TEST_F(HeightMapTest, BrokenFilesTakeTheFatalPath) {
    // The header promises 2 x 2 = 4 samples and 3 follow.
    std::vector<uint8_t> shortFile;
    Put16(shortFile, 2);
    Put16(shortFile, 2);
    for (int i = 0; i < 3; ++i) // one sample short
        Put16(shortFile, 1);
    Write("short.bin", shortFile);
    std::vector<uint8_t> empty;
    Put16(empty, 0);
    Put16(empty, 5);
    Write("empty.bin", empty);
    // Three bytes end inside the second header word, so reading stops before any size is known.
    Write("header.bin", {1, 0, 1});

    EXPECT_EQ(FatalOf(*MappedBody("short.bin", 0)), "Error: failed to read file (truncated)\n");
    EXPECT_EQ(FatalOf(*MappedBody("header.bin", 0)), "Error: failed to read file (truncated)\n");
    EXPECT_EQ(FatalOf(*MappedBody("missing.bin", 0)),
              "Error: could not open file 'heightmaps/missing.bin'\n");
    EXPECT_EQ(FatalOf(*MappedBody("empty.bin", 0)),
              "Error: height map 'heightmaps/empty.bin' has no samples\n");
    // The same empty file now reports its type, so the type is checked before the sample count.
    EXPECT_EQ(FatalOf(*MappedBody("empty.bin", 2)),
              "Error: height map 'heightmaps/empty.bin' has unknown type 2\n");
}

} // namespace
