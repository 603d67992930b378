/*
 * Turns tag classes of static functions into concrete surface generators. A virtual call to
 * GetHeights or GetColor lands in one of two templates, which hands the Terrain to the tag's
 * static function. Both templates inherit Terrain virtually, so the two halves of a generator work
 * on the same tints, fracDefs and rand. Construction is the only phase that writes: the height
 * tag's Setup runs before the colour tag's, and the second starts from whatever state the first
 * left behind.
 */
#pragma once

#include "terrain/Terrain.h"

// The frame of the fractal family. A tag class names one height or colour
// fractal: its name string, its constructor step (Setup: fractal definitions,
// draws from Terrain::rand, surface effects) and its per-point function. The
// templates turn a tag into the Terrain slots it implements, and a generator
// joins one height and one colour fractal over the single shared Terrain, so
// a generator holds no data of its own.

#define CV_TERRAIN_HEIGHT_FRACTAL(Tag, Name)                                                                 \
    struct Tag {                                                                                             \
        static constexpr const char* name = Name;                                                            \
        static void Setup(Terrain& t);                                                                       \
        static double Height(const Terrain& t, const vector3d& p);                                           \
    };

// Color receives the height and normal from its caller instead of working them out again. The
// macro only declares the two functions, so a tag that is used in a generator without their
// definitions compiles but fails to link.
#define CV_TERRAIN_COLOR_FRACTAL(Tag, Name)                                                                  \
    struct Tag {                                                                                             \
        static constexpr const char* name = Name;                                                            \
        static void Setup(Terrain& t);                                                                       \
        static vector3d Color(const Terrain& t, const vector3d& p, double height, const vector3d& normal);   \
    };

// A new fractal needs a line in these lists and definitions for its two functions. The lines take
// no semicolon, since the macro ends with its own. Names need not be unique: TerrainColorBlack and
// TerrainColorWhite both report "Solid", so the name alone cannot tell them apart.
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightAsteroid, "Asteroid")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightAsteroid2, "Asteroid2")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightAsteroid3, "Asteroid3")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightAsteroid4, "Asteroid4")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightBarrenRock, "Barren Rock")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightBarrenRock2, "Barren Rock 2")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightBarrenRock3, "Barren Rock 3")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightEllipsoid, "Ellipsoid")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightFlat, "Flat")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightHillsCraters, "HillsCraters")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightHillsCraters2, "HillsCraters2")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightHillsDunes, "HillsDunes")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightHillsNormal, "HillsNormal")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightHillsRidged, "HillsRidged")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightHillsRivers, "HillsRivers")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMapped, "Mapped")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMapped2, "Mapped2")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsCraters, "MountainsCraters")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsCraters2, "MountainsCraters2")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsNormal, "MountainsNormal")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsRidged, "MountainsRidged")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsRivers, "MountainsRivers")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsRiversVolcano, "MountainsRiversVolcano")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightMountainsVolcano, "MountainsVolcano")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightRuggedDesert, "RuggedDesert")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightRuggedLava, "RuggedLava")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightWaterSolid, "WaterSolid")
CV_TERRAIN_HEIGHT_FRACTAL(TerrainHeightWaterSolidCanyons, "WaterSolidCanyons")

CV_TERRAIN_COLOR_FRACTAL(TerrainColorAsteroid, "Asteroid")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorBandedRock, "BandedRock")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorBlack, "Solid")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorDesert, "Desert")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorEarthLike, "EarthLike")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorEarthLikeHeightmapped, "EarthLikeHeightmapped")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorGGJupiter, "GGJupiter")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorGGNeptune, "GGNeptune")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorGGNeptune2, "GGNeptune2")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorGGSaturn, "GGSaturn")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorGGSaturn2, "GGSaturn2")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorGGUranus, "GGUranus")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorIce, "Ice")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorRock, "Rock")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorRock2, "Rock2")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorStarBrownDwarf, "StarBrownDwarf")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorStarG, "StarG")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorStarK, "StarK")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorStarM, "StarM")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorStarWhiteDwarf, "StarWhiteDwarf")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorTFGood, "TFGood")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorTFPoor, "TFPoor")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorVolcanic, "Volcanic")
CV_TERRAIN_COLOR_FRACTAL(TerrainColorWhite, "Solid")

#undef CV_TERRAIN_HEIGHT_FRACTAL
#undef CV_TERRAIN_COLOR_FRACTAL

// The gas-giant colour names, which the gas-giant sphere matches to pick its
// texture set.
extern const char* const GGJupiter;
// A const pointer at namespace scope is private to each source file by default; extern makes every
// includer refer to the same variable.
extern const char* const GGNeptune;
extern const char* const GGNeptune2;
extern const char* const GGSaturn;
extern const char* const GGSaturn2;
extern const char* const GGUranus;

// The base is virtual so that joining this class with TerrainColorFractal leaves one Terrain. With
// plain inheritance a generator would hold two, each with its own rand and fracDefs. The colour
// functions stay pure virtual here, so this half cannot be created alone.
template <typename T>
class TerrainHeightFractal : public virtual Terrain {
public:
    // One virtual call covers the whole batch; T::Height is bound at compile time, so the loop
    // itself has no virtual dispatch. The caller provides room for count results, and a count of 0
    // writes nothing.
    void GetHeights(const vector3d* positions, double* heights, size_t count) const override {
        for (size_t i = 0; i < count; ++i)
            heights[i] = T::Height(*this, positions[i]);
    }
    const char* GetHeightFractalName() const override { return T::name; }

protected:
    // Runs after the Terrain constructor (the most derived class builds the
    // shared base).
    explicit TerrainHeightFractal(const SystemBody* body) : Terrain(body) { T::Setup(*this); }
};

// The colour half, abstract in turn because it leaves the height functions pure virtual.
template <typename T>
class TerrainColorFractal : public virtual Terrain {
public:
    vector3d GetColor(const vector3d& position, double height, const vector3d& normal) const override {
        return T::Color(*this, position, height, normal);
    }
    const char* GetColorFractalName() const override { return T::name; }

protected:
    // Inside a generator the Terrain(body) initialiser here is skipped, so the base's random draws
    // are not taken twice. While Setup runs, the object is not yet a complete generator: calling
    // GetHeights on it from there would reach a pure virtual function.
    explicit TerrainColorFractal(const SystemBody* body) : Terrain(body) { T::Setup(*this); }
};

// One height fractal joined with one colour fractal; made only by
// Terrain::InstanceTerrain. Construction: Terrain, then H's Setup, then C's.
template <typename H, typename C>
class TerrainGenerator final : public TerrainHeightFractal<H>, public TerrainColorFractal<C> {
public:
    // The most derived class constructs a virtual base, so Terrain must be named here; it has no
    // default constructor to fall back on. The two halves are then built in the order of the class
    // head, not of this list. Swapping them there would run the colour Setup first and change
    // which random values each fractal draws.
    explicit TerrainGenerator(const SystemBody* body)
        : Terrain(body), TerrainHeightFractal<H>(body), TerrainColorFractal<C>(body) {}
};
