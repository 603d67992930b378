#pragma once

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/Matrix3x3.h"
#include "core/Quaternion.h"
#include "core/Vector3.h"

// The readers every save loader uses for values the game relies on. Each
// checks the value's kind, range and finiteness and throws
// SavedGameCorruptException for anything else, so that a damaged save is
// refused while it loads rather than failing later in play.
namespace SaveRead {

// obj[key], which must be an object (obj too).
const nlohmann::json& Object(const nlohmann::json& obj, const char* key);

// A whole number in [0, limit]: integers, booleans (0 or 1) and floating
// values without a fraction.
uint32_t Index(const nlohmann::json& v, uint32_t limit = 0xFFFFFFFFu);

// A finite number, or a boolean as 1 or 0.
double Finite(const nlohmann::json& v);
// obj[key], such a number within [min, max], the range the game keeps the
// value in (any finite number by default).
double Finite(const nlohmann::json& obj, const char* key, double min = std::numeric_limits<double>::lowest(),
              double max = std::numeric_limits<double>::max());
// obj[key], a number that is finite also in single precision, within
// [min, max].
float FiniteFloat(const nlohmann::json& obj, const char* key,
                  float min = std::numeric_limits<float>::lowest(),
                  float max = std::numeric_limits<float>::max());

// An integer (not a floating value or a boolean) in [first, last].
int Integer(const nlohmann::json& v, int first, int last);
// An enum's integer, which must lie in [0, last].
int EnumValue(const nlohmann::json& v, int last);
template <typename E>
E Enum(const nlohmann::json& v, E last) {
    return E(EnumValue(v, int(last)));
}

// A vector, matrix or quaternion in the shared JSON form whose elements are
// all finite.
vector3d Vector(const nlohmann::json& v);
matrix3x3d Matrix(const nlohmann::json& v);
Quaterniond Quaternion(const nlohmann::json& v);

} // namespace SaveRead
