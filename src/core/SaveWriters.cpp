/*
 * Tests every element before converting any, so out is left untouched when a NaN or an infinity
 * makes either function throw.
 */
#include "core/SaveWriters.h"

#include <cmath>

#include "core/JsonForms.h"
#include "core/SavedGameExceptions.h"

namespace SaveWrite {

void Vector(nlohmann::json& out, const vector3d& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw SavedGameUnloadableException();
    VectorToJson(out, v);
}

void Matrix(nlohmann::json& out, const matrix3x3d& m) {
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i]))
            throw SavedGameUnloadableException();
    MatrixToJson(out, m);
}

} // namespace SaveWrite
