#pragma once

#include <nlohmann/json.hpp>

#include "core/Matrix3x3.h"
#include "core/Vector3.h"

// The writers' side of SaveRead: a value that its reader would refuse is
// never written. Each throws SavedGameUnloadableException instead, before
// the save has touched any file.
namespace SaveWrite {

// The vector or matrix in the shared JSON form; every element must be finite.
void Vector(nlohmann::json& out, const vector3d& v);
void Matrix(nlohmann::json& out, const matrix3x3d& m);

} // namespace SaveWrite
