// The constructor step of every fractal class: which fractal definitions it
// writes, from which draws, in which order. The draws are part of every
// body's identity, so their number and order must not change.
#include "terrain/TerrainFractal.h"

// A const at namespace scope is local to its file unless an earlier declaration makes it extern,
// so sharing these pointers depends on such a declaration being in scope.
const char* const GGJupiter = "GGJupiter";
const char* const GGNeptune = "GGNeptune";
const char* const GGNeptune2 = "GGNeptune2";
const char* const GGSaturn = "GGSaturn";
const char* const GGSaturn2 = "GGSaturn2";
const char* const GGUranus = "GGUranus";

namespace {

// One draw in [lo, hi).
double FracDraw(Terrain& t, double lo, double hi) {
    // Uses up exactly one number from the generator, whatever the range: a unit value of 0.25 on 4
    // to 20 gives 8.
    return lo + t.rand.NextUnit() * (hi - lo);
}

// A length of a fractal definition, in metres: fixed, a multiple of the
// terrain's maximum height H, or drawn from Terrain::rand (then also
// scaled by a multiple of H where asked). The factors are applied in the
// order written, so every length comes out to the last bit as it always has.
struct FracLength {
    // The kind decides how FracMetres reads a, b and c, and also whether it takes a draw;
    // switching a row between a fixed and a drawn kind shifts every later draw.
    enum Kind { Fixed, OfMaxHeight, Draw, DrawOfMaxHeight } kind;
    // a is the length itself, the factor of H or the lower bound; b is the upper bound of a draw;
    // c is the second factor for OfMaxHeight and the factor of H for DrawOfMaxHeight. The fields a
    // kind does not use are set to 0 and not read.
    double a, b, c;
};
// `metres`.
constexpr FracLength Metres(double metres) {
    return {FracLength::Fixed, metres, 0, 0};
}
// k x H, then times `then`.
constexpr FracLength OfMax(double k, double then = 1) {
    // The second factor stays separate because (k x H) x then can round differently from a single
    // combined factor.
    return {FracLength::OfMaxHeight, k, 0, then};
}
// One draw in [lo, hi).
constexpr FracLength Drawn(double lo, double hi) {
    return {FracLength::Draw, lo, hi, 0};
}
// One draw in [lo, hi) times k x H.
constexpr FracLength DrawnOfMax(double lo, double hi, double k) {
    // With H = 10000, DrawnOfMax(4, 20, 0.3) gives a length between 12000 and 60000 metres.
    return {FracLength::DrawOfMaxHeight, lo, hi, k};
}

double FracMetres(Terrain& t, const FracLength& l) {
    // H is read at the time of the call, so the terrain's maximum height must be final before any
    // rows are applied.
    const double H = t.maxHeight;
    switch (l.kind) {
    case FracLength::Fixed:
        return l.a;
    case FracLength::OfMaxHeight:
        // Evaluated left to right, a x H first. Regrouping could change the last bit of the
        // length.
        return l.a * H * l.c;
    case FracLength::Draw:
        return FracDraw(t, l.a, l.b);
    case FracLength::DrawOfMaxHeight:
        // Here the brackets make c x H come first and the draw is multiplied in afterwards, unlike
        // the fixed case above.
        return FracDraw(t, l.a, l.b) * (l.c * H);
    }
    // Every kind returns inside the switch; this covers only a kind value outside the enumeration.
    return 0.0;
}

// One call of Terrain::SetFracDef; a kind's rows run in the order listed,
// which is the order of their draws.
struct FracRow {
    // The slot that is written, which is independent of the row's place in the table: the place
    // sets the order of draws, the index the definition that the formulas read.
    unsigned index;
    FracLength featureHeight;
    // Only widths are drawn in the tables here; feature heights are fixed or multiples of H.
    FracLength featureWidth;
    double smallestOctave;
};

// N is deduced from the array, so adding or removing a row needs no count to be updated.
template <size_t N>
void ApplyFracRows(Terrain& t, const FracRow (&rows)[N]) {
    // C++ does not fix the order in which function arguments are evaluated. That is harmless while
    // a row draws for at most one of its two lengths; a row that drew both could take its draws in
    // either order, depending on the compiler.
    for (const FracRow& row : rows)
        t.SetFracDef(row.index, FracMetres(t, row.featureHeight), FracMetres(t, row.featureWidth),
                     row.smallestOctave);
}

// One row per fractal definition, in the order of its draws.
// clang-format off
constexpr FracRow FracAsteroid[] = {
    {0, OfMax(0.05), Metres(1e6), 10000},
    {1, OfMax(0.3), DrawnOfMax(4, 20, 0.3), 20},
};

// Asteroid2 and Asteroid4 add these to the Asteroid rows.
constexpr FracRow FracAsteroid2[] = {
    {2, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    {3, OfMax(0.07), Metres(1e6), 100},
    {4, OfMax(0.05), Metres(8e5), 100},
};

// Three draws, for rows 0 to 2. Both WaterSolid and WaterSolidCanyons use this table, so a change
// here alters both.
constexpr FracRow FracWaterSolid[] = {
    {0, OfMax(1), Drawn(5e6, 1e8), 20},
    {1, OfMax(0.3), DrawnOfMax(4, 20, 0.3), 20},
    {2, OfMax(1), DrawnOfMax(200, 1000, 1), 20},
    {3, OfMax(0.4), Metres(4e6), 20},
    {4, OfMax(0.4), Metres(5e6), 20},
    {5, OfMax(0.4), Metres(1.5e7), 50000},
};

// Three draws, for rows 0 to 2. Row 1 matches the Asteroid table and rows 2 to 4 match the
// Asteroid2 additions, but they are separate copies and must be edited separately.
constexpr FracRow FracHillsCraters[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(0.3), DrawnOfMax(4, 20, 0.3), 20},
    {2, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    {3, OfMax(0.07), Metres(1e6), 100},
    {4, OfMax(0.05), Metres(8e5), 100},
};

// Three draws, for rows 0 to 2. Rows 3 to 8 have fixed widths close to one another, from 900 to
// 1200 km, and differ mainly in height and smallest octave.
constexpr FracRow FracHillsCraters2[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(0.6), DrawnOfMax(4, 20, 0.6), 20},
    {2, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    {3, OfMax(0.07), Metres(1.1e6), 1000},
    {4, OfMax(0.05), Metres(9.8e5), 800},
    {5, OfMax(0.05), Metres(1e6), 400},
    {6, OfMax(0.04), Metres(9.9e5), 200},
    {7, OfMax(0.05), Metres(1.2e6), 100},
    {8, OfMax(0.04), Metres(9e5), 100},
};

// Two draws, for rows 0 and 1. The factors span many magnitudes: with H = 10000, row 0 has the
// full 10000 metres while row 2 has a ten-millionth of a metre.
constexpr FracRow FracHillsDunes[] = {
    {0, OfMax(1), Drawn(50, 100), 10},
    {1, OfMax(1), Drawn(300, 500), 10},
    {2, OfMax(1e-11), Metres(50), 50},
    {3, OfMax(1e-5), Metres(1e7), 1000},
    {4, OfMax(1e-5), Metres(1e5), 200},
    {5, OfMax(1e-6), Metres(5e4), 100},
    {6, OfMax(1e-7), Metres(1e4), 50},
    {7, OfMax(2e-10), Metres(1000), 20},
};

// Two draws, for rows 0 and 1; the other widths are fixed, so bodies of this kind differ in these
// definitions only through those two widths and H.
constexpr FracRow FracHillsNormal[] = {
    {0, OfMax(1), Drawn(5, 15), 10},
    {1, OfMax(1), Drawn(20, 40), 10},
    {2, OfMax(5e-9), Metres(500), 20},
    {3, OfMax(1e-5), Metres(1e7), 1000},
    {4, OfMax(1), Metres(1e5), 200},
    {5, OfMax(5e-5), Metres(2e4), 200},
    {6, OfMax(5e-9), Metres(1000), 20},
};

// Every row draws, seven in all, and the ranges are in plain metres, so the widths do not grow
// with H.
constexpr FracRow FracHillsRidged[] = {
    {0, OfMax(1), Drawn(5, 15), 10},
    {1, OfMax(1), Drawn(20, 40), 10},
    {2, OfMax(5e-9), Drawn(40, 80), 10},
    {3, OfMax(1e-5), Drawn(1e6, 2e7), 1000},
    {4, OfMax(1), Drawn(1e5, 5e6), 200},
    {5, OfMax(5e-5), Drawn(1000, 5e4), 100},
    {6, OfMax(2e-8), Drawn(250, 1000), 50},
};

// Six draws; row 4 is the only one with a fixed width. Giving it a drawn width would shift the
// draws of rows 5 and 6 and everything after them.
constexpr FracRow FracHillsRivers[] = {
    {0, OfMax(1), Drawn(5, 15), 10},
    {1, OfMax(1), Drawn(20, 40), 10},
    {2, OfMax(8e-9), Drawn(5, 70), 10},
    {3, OfMax(1), Drawn(1e6, 2e7), 10000},
    {4, OfMax(1e-5), Metres(1e5), 1000},
    {5, OfMax(1e-6), Drawn(1e5, 1e6), 100},
    {6, OfMax(2e-7), Drawn(500, 2e4), 50},
};

// Takes no draws, so applying it leaves the random sequence where it was.
constexpr FracRow FracMapped[] = {
    {0, OfMax(1), Metres(10), 10},
    {1, OfMax(1), Metres(25), 10},
    {2, OfMax(5e-7), Metres(50), 20},
    {3, OfMax(5e-5), Metres(1e6), 800},
    {4, OfMax(5e-5), Metres(1e5), 400},
    {5, OfMax(5e-6), Metres(2e4), 200},
    {6, OfMax(5e-7), Metres(5000), 100},
};

// Five draws, taken for indices 0, 1, 2, 4 and 3 in that order; sorting the rows by index would
// swap the numbers that the last two receive.
constexpr FracRow FracMountainsCraters[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(0.3), DrawnOfMax(4, 20, 0.3), 20},
    {2, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    // Record 4 with its draw before record 3 with its own.
    {4, OfMax(1), DrawnOfMax(100, 200, 1), 20},
    {3, OfMax(0.3), DrawnOfMax(2.5, 3.5, 0.3), 20},
    {5, OfMax(0.05), Metres(8e5), 1000},
    {6, OfMax(0.05), Metres(1e6), 10000},
};

// Five draws, for rows 0 to 4, here in index order. Rows 5 to 9 have fixed widths between 800 and
// 1200 km.
constexpr FracRow FracMountainsCraters2[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(0.5), DrawnOfMax(50, 200, 0.5), 10},
    {2, OfMax(1), DrawnOfMax(500, 5000, 1), 20},
    {3, OfMax(0.4), DrawnOfMax(2.5, 3.5, 0.4), 20},
    {4, OfMax(1), DrawnOfMax(100, 200, 1), 20},
    {5, OfMax(0.05), Metres(1e6), 10000},
    {6, OfMax(0.04), Metres(9e5), 10000},
    {7, OfMax(0.05), Metres(8e5), 10000},
    {8, OfMax(0.04), Metres(1.1e6), 10000},
    {9, OfMax(0.07), Metres(1.2e6), 10000},
};

// Five draws, for rows 0, 2, 3, 7 and 8; the fixed rows between them take none.
constexpr FracRow FracMountainsNormal[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 10000},
    {1, OfMax(1e-11), Metres(100), 10},
    {2, OfMax(1e-7), Drawn(500, 2000), 1000},
    {3, OfMax(2e-5), Drawn(1500, 1e4), 100},
    {4, OfMax(0.08), Metres(1e4), 100},
    {5, OfMax(0.2), Metres(1e5), 100},
    {6, OfMax(0.5), Metres(1e6), 1000},
    {7, OfMax(0.5), Drawn(1e6, 1e7), 1000},
    {8, OfMax(1), Drawn(3e6, 1e7), 1000},
};

// All ten rows draw. Rows 5, 6, 8 and 9 scale the width by 0.4 whatever their height factor: with
// H = 10000, row 5 is 1600 metres high and 10 to 122 km wide.
constexpr FracRow FracMountainsRidged[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(1), DrawnOfMax(50, 100, 1), 8},
    {2, OfMax(0.9), DrawnOfMax(4, 200, 0.9), 10},
    {3, OfMax(1), DrawnOfMax(120, 2000, 1), 1000},
    {4, OfMax(1), DrawnOfMax(100, 200, 1), 20},
    {5, OfMax(0.16), DrawnOfMax(2.5, 30.5, 0.4), 20},
    {6, OfMax(0.08), DrawnOfMax(20.5, 350.5, 0.4), 10000},
    {7, OfMax(1), DrawnOfMax(100, 2000, 1), 100},
    {8, OfMax(0.12), DrawnOfMax(2.5, 300.5, 0.4), 500},
    {9, OfMax(0.08), DrawnOfMax(2.5, 300.5, 0.4), 20},
};

// Five draws, for rows 0, 2, 3, 7 and 8, the same indices as in MountainsNormal but with different
// ranges in rows 0, 7 and 8.
constexpr FracRow FracMountainsRivers[] = {
    {0, OfMax(1), Drawn(1e6, 2e6), 10},
    {1, OfMax(1), Metres(1.5e7), 100},
    {2, OfMax(1e-7), Drawn(500, 2000), 10},
    {3, OfMax(2e-5), Drawn(1500, 1e4), 10},
    {4, OfMax(0.08), Metres(1e4), 10},
    {5, OfMax(0.2), Metres(1e5), 10},
    {6, OfMax(0.5), Metres(1e6), 100},
    {7, OfMax(0.5), Drawn(1e6, 5e6), 100},
    {8, OfMax(1), Drawn(1.2e6, 2.2e6), 10},
    {9, OfMax(1), Metres(1e7), 100},
};

// Seven draws, for rows 0 to 6. Rows 5 and 6 are written alike but draw separately, so their
// widths differ. Row 7 is 20000 metres high whatever H is, so its size relative to the rest of the
// relief changes from body to body.
constexpr FracRow FracMountainsRiversVolcano[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    {2, OfMax(0.6), DrawnOfMax(4, 20, 0.6), 20},
    {3, OfMax(1), DrawnOfMax(120, 2000, 1), 20},
    {4, OfMax(1), DrawnOfMax(100, 200, 1), 20},
    {5, OfMax(0.3), DrawnOfMax(2.5, 3.5, 0.3), 20},
    {6, OfMax(0.3), DrawnOfMax(2.5, 3.5, 0.3), 20},
    {7, Metres(20000), Metres(5e6), 100},
    {8, OfMax(1), Metres(4e6), 100},
    {9, OfMax(1), Metres(5e6), 100},
};

// Seven draws, for rows 0 to 6. As in the table above, row 7 has a fixed height that does not
// follow H.
constexpr FracRow FracMountainsVolcano[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    {2, OfMax(0.8), DrawnOfMax(4, 20, 0.8), 20},
    {3, OfMax(0.8), DrawnOfMax(12, 200, 0.8), 20},
    {4, OfMax(1), DrawnOfMax(100, 200, 1), 20},
    {5, OfMax(0.7), DrawnOfMax(2.5, 3.5, 0.7), 20},
    {6, OfMax(0.7), DrawnOfMax(2.5, 3.5, 0.7), 20},
    {7, Metres(20000), Metres(5e6), 1000},
    {8, OfMax(0.5), Metres(2e6), 100},
};

// Six draws, for rows 1 to 5 and row 9. Row 5 uses 0.02 of H for its height but 0.2 of H for its
// width, so the two factors are not meant to be equal as they are in rows 1 to 4.
constexpr FracRow FracRuggedDesert[] = {
    {0, OfMax(0.1), Metres(2e6), 180000},
    {1, OfMax(0.9), DrawnOfMax(120, 10000, 0.9), 100},
    {2, OfMax(1), DrawnOfMax(1, 2, 1), 20},
    {3, OfMax(0.3), DrawnOfMax(20, 240, 0.3), 20},
    {4, OfMax(1), DrawnOfMax(1, 2, 1), 20},
    {5, OfMax(0.02), DrawnOfMax(5, 75, 0.2), 10000},
    {6, OfMax(0.2), Metres(1e6), 200},
    {7, OfMax(0.35), Metres(1.5e6), 100},
    {8, OfMax(0.2), Metres(3e6), 100},
    {9, OfMax(0.0005), Drawn(1, 100), 100},
};

// Seven draws, for rows 0 to 5 and row 9. Row 9 is the only one with a second height factor: with
// H = 10000 it is 10000 x 0.3 x 0.001, about 3 metres high.
constexpr FracRow FracRuggedLava[] = {
    {0, OfMax(1), Drawn(1e6, 1e7), 20},
    {1, OfMax(1), DrawnOfMax(50, 100, 1), 20},
    {2, OfMax(1), DrawnOfMax(4, 20, 1), 20},
    {3, OfMax(1), DrawnOfMax(12, 200, 1), 20},
    {4, OfMax(1), DrawnOfMax(100, 200, 1), 20},
    {5, OfMax(0.3), DrawnOfMax(2.5, 3.5, 0.3), 20},
    {6, OfMax(0.3), Metres(6e6), 100000},
    {7, OfMax(0.3), Metres(3e6), 1000},
    {8, OfMax(0.4), Metres(4e6), 100},
    {9, OfMax(0.3, 0.001), Drawn(10, 100), 2},
};
// clang-format on

// Feature height 0.1 x maxHeight, so amplitude 0.1 whenever there is relief.
void SetupStarOrGiant(Terrain& t, std::initializer_list<std::pair<double, double>> defs) {
    // Depends on maxHeight as it stands now. The ellipsoid Setup below rewrites that value, so it
    // must have run before this for its flattening to count.
    const double x = 0.1 * t.maxHeight;
    // A pair's place in the list becomes its index in fracDefs, which is how the Color methods
    // address it; reordering a list would silently swap their noises. Nothing is drawn here.
    unsigned i = 0;
    for (const auto& [width, smallest] : defs)
        t.SetFracDef(i++, x, width, smallest);
}

} // namespace

void TerrainHeightAsteroid::Setup(Terrain& t) {
    ApplyFracRows(t, FracAsteroid);
}
void TerrainHeightAsteroid3::Setup(Terrain& t) {
    ApplyFracRows(t, FracAsteroid);
}
void TerrainHeightAsteroid2::Setup(Terrain& t) {
    // The order matters: the shared rows take their one draw for index 1 before the added rows
    // take theirs for index 2.
    ApplyFracRows(t, FracAsteroid);
    ApplyFracRows(t, FracAsteroid2);
}
void TerrainHeightAsteroid4::Setup(Terrain& t) {
    ApplyFracRows(t, FracAsteroid);
    ApplyFracRows(t, FracAsteroid2);
}
// The empty steps from here to Mapped2 take no draws and write no definitions, so the random
// sequence passes through them unchanged.
void TerrainHeightBarrenRock::Setup(Terrain&) {}
void TerrainHeightBarrenRock2::Setup(Terrain&) {}
void TerrainHeightBarrenRock3::Setup(Terrain&) {}
void TerrainHeightFlat::Setup(Terrain&) {}
void TerrainHeightMapped2::Setup(Terrain&) {}

void TerrainHeightEllipsoid::Setup(Terrain& t) {
    // The relief is the flattening itself. A round (or prolate) body has
    // none: zero height and a zero inverse rather than 1/0.
    const double ratio = t.bodyData.aspectRatio - 1.0;
    // An aspect ratio of 1.1 on a radius of 6,000,000 metres gives a ratio of 0.1, a maximum
    // height of 600,000 metres and an inverse of 10. A NaN ratio fails the test and is treated as
    // round.
    if (ratio > 0.0) {
        t.maxHeightRatio = ratio;
        t.maxHeight = t.bodyData.radius * ratio;
        t.invMaxHeightRatio = 1.0 / ratio;
    } else {
        t.maxHeightRatio = 0.0;
        t.maxHeight = 0.0;
        // With a zero inverse, colours that scale height by it see 0 everywhere; TerrainColorRock,
        // for example, then returns tintMetalDark[0] for any finite height.
        t.invMaxHeightRatio = 0.0;
    }
}

void TerrainHeightHillsCraters::Setup(Terrain& t) {
    ApplyFracRows(t, FracHillsCraters);
}

void TerrainHeightHillsCraters2::Setup(Terrain& t) {
    ApplyFracRows(t, FracHillsCraters2);
}

void TerrainHeightHillsDunes::Setup(Terrain& t) {
    ApplyFracRows(t, FracHillsDunes);
}

void TerrainHeightHillsNormal::Setup(Terrain& t) {
    ApplyFracRows(t, FracHillsNormal);
}

void TerrainHeightHillsRidged::Setup(Terrain& t) {
    ApplyFracRows(t, FracHillsRidged);
}

void TerrainHeightHillsRivers::Setup(Terrain& t) {
    ApplyFracRows(t, FracHillsRivers);
}

void TerrainHeightMapped::Setup(Terrain& t) {
    ApplyFracRows(t, FracMapped);
}

void TerrainHeightMountainsCraters::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsCraters);
}

void TerrainHeightMountainsCraters2::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsCraters2);
}

void TerrainHeightMountainsNormal::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsNormal);
}

void TerrainHeightMountainsRidged::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsRidged);
}

void TerrainHeightMountainsRivers::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsRivers);
}

void TerrainHeightMountainsRiversVolcano::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsRiversVolcano);
}

void TerrainHeightMountainsVolcano::Setup(Terrain& t) {
    ApplyFracRows(t, FracMountainsVolcano);
}

void TerrainHeightRuggedDesert::Setup(Terrain& t) {
    ApplyFracRows(t, FracRuggedDesert);
}

void TerrainHeightRuggedLava::Setup(Terrain& t) {
    ApplyFracRows(t, FracRuggedLava);
}

void TerrainHeightWaterSolid::Setup(Terrain& t) {
    ApplyFracRows(t, FracWaterSolid);
}
void TerrainHeightWaterSolidCanyons::Setup(Terrain& t) {
    // Shares its table with WaterSolid, so both take the same draws and, for equal H and generator
    // state, get the same definitions.
    ApplyFracRows(t, FracWaterSolid);
}

void TerrainColorGGJupiter::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{1e8, 1000}, {8e7, 1000}, {4e7, 1000}, {1e7, 100}});
}
void TerrainColorGGNeptune::Setup(Terrain& t) {
    // Index 0 is the definition the Neptune-like Color passes to VolcanoCones; the Saturn lists
    // below hold the same pair at index 3, because their Color methods read it there.
    SetupStarOrGiant(t, {{3e7, 1e7}, {9e7, 100}, {8e7, 1000}, {1e8, 1000}});
}
void TerrainColorGGNeptune2::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{2e8, 1000}, {9e7, 1000}, {6e7, 1000}, {1e8, 100}});
}
void TerrainColorGGSaturn::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e7, 10}, {9e7, 1000}, {8e7, 100}, {3e7, 1e7}});
}
void TerrainColorGGSaturn2::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e7, 10}, {9e7, 1000}, {8e7, 100}, {3e7, 1e7}});
}
void TerrainColorGGUranus::Setup(Terrain& t) {
    // Three pairs are enough because the Uranus-like Color reads only f[0] to f[2]; reading
    // another index there would need a pair added here.
    SetupStarOrGiant(t, {{3e7, 1000}, {9e7, 1000}, {8e7, 1000}});
}
void TerrainColorStarBrownDwarf::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{5e8, 100}});
}
void TerrainColorStarG::Setup(Terrain& t) {
    // f[1] serves twice in the Color method, for the fine noise and for VolcanoCones, so changing
    // its width alters both.
    SetupStarOrGiant(t, {{8e8, 1000}, {7e8, 10000}, {4e6, 100}, {2e5, 100}});
}
void TerrainColorStarK::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{2e9, 100}, {7e7, 100}, {1e6, 100}, {1000, 100}});
}
void TerrainColorStarM::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{2.2e8, 1000}, {2e8, 10000}, {6e6, 100}, {5e5, 100}});
}
void TerrainColorStarWhiteDwarf::Setup(Terrain& t) {
    // Color reads f[0] and f[1] only, each for more than one noise.
    SetupStarOrGiant(t, {{3e9, 100}, {1e7, 100}});
}

void TerrainColorEarthLike::Setup(Terrain& t) {
    // The flag is added with |= so that effects already set on the terrain are kept.
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorEarthLikeHeightmapped::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorTFGood::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorTFPoor::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
// The draw is taken whether or not lava results, so the sequence advances by the same amount
// either way. Remainders 51 to 99 set the flag.
void TerrainColorVolcanic::Setup(Terrain& t) {
    // 49 of the 100 remainders give lava.
    if (t.rand.Int32() % 100 > 50)
        t.surfaceEffects |= TerrainEffect::Lava;
}

// The colour steps from here on set no effect and take no draws; giving one a draw would change
// everything drawn after it for bodies of that kind.
void TerrainColorAsteroid::Setup(Terrain&) {}
void TerrainColorBandedRock::Setup(Terrain&) {}
void TerrainColorBlack::Setup(Terrain&) {}
void TerrainColorDesert::Setup(Terrain&) {}
void TerrainColorIce::Setup(Terrain&) {}
void TerrainColorRock::Setup(Terrain&) {}
void TerrainColorRock2::Setup(Terrain&) {}
void TerrainColorWhite::Setup(Terrain&) {}
