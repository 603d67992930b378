/*
 * Supplies the four corner directions of each cube face, from one table built on first use and
 * then only read, to both the worker jobs and the card's painting.
 */
#include "terrain/GasGiantJobs.h"

#include <algorithm>
#include <cmath>

namespace GasGiantJobs {

namespace {

// Corner k of face f, from the eight cube corners p1..p8.
struct FaceTable {
    vector3d corners[6][4];
    FaceTable() {
        const double s = 1.0 / std::sqrt(3.0);
        // Entry 0 is a filler so that the faces can number corners from 1. With s = 1/sqrt(3) each
        // corner has length 1.
        const vector3d p[9] = {{},         {s, s, s},   {-s, s, s},   {-s, -s, s}, {s, -s, s},
                               {s, s, -s}, {-s, s, -s}, {-s, -s, -s}, {s, -s, -s}};
        const int faces[6][4] = {{5, 1, 4, 8}, {2, 6, 7, 3}, {2, 1, 5, 6},
                                 {7, 8, 4, 3}, {6, 5, 8, 7}, {1, 2, 3, 4}};
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k)
                corners[f][k] = p[faces[f][k]];
    }
};

const FaceTable& Table() {
    static const FaceTable table;
    return table;
}

} // namespace

const vector3d* GetFaceCorners(int face) {
    // An index outside 0..5 takes the nearest face, so 7 gives face 5.
    return Table().corners[std::clamp(face, 0, 5)];
}

} // namespace GasGiantJobs
