#pragma once

#include <cstdint>
#include <limits>
#include <source_location>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Matrix3x3.h"
#include "core/Quaternion.h"
#include "core/Vector3.h"

// The readers every save loader uses for values the game relies on. Each
// checks the value's kind, range and finiteness and throws
// SavedGameCorruptException for anything else, so that a damaged save is
// refused while it loads rather than failing later in play. The exception
// names the key and the bound where the reader knows them, and the place of
// the reader's caller (`where`, left to its default).
namespace SaveRead {

// A value as a refusal quotes it: a number, a text cut short when it is
// long, the kind of anything else.
std::string Shown(const nlohmann::json& v);

// obj[key], which must be a string (obj an object).
const std::string& Text(const nlohmann::json& obj, const char* key,
                        std::source_location where = std::source_location::current());

// obj[key], which must be an object (obj too).
const nlohmann::json& Object(const nlohmann::json& obj, const char* key,
                             std::source_location where = std::source_location::current());

// A whole number in [0, limit]: integers, booleans (0 or 1) and floating
// values without a fraction.
uint32_t Index(const nlohmann::json& v, uint32_t limit = 0xFFFFFFFFu,
               std::source_location where = std::source_location::current());

// A finite number, or a boolean as 1 or 0.
double Finite(const nlohmann::json& v, std::source_location where = std::source_location::current());
// obj[key], such a number within [min, max], the range the game keeps the
// value in (any finite number by default).
double Finite(const nlohmann::json& obj, const char* key, double min = std::numeric_limits<double>::lowest(),
              double max = std::numeric_limits<double>::max(),
              std::source_location where = std::source_location::current());
// obj[key], a number that is finite also in single precision, within
// [min, max].
float FiniteFloat(const nlohmann::json& obj, const char* key,
                  float min = std::numeric_limits<float>::lowest(),
                  float max = std::numeric_limits<float>::max(),
                  std::source_location where = std::source_location::current());

// An integer (not a floating value or a boolean) in [first, last].
int Integer(const nlohmann::json& v, int first, int last,
            std::source_location where = std::source_location::current());
// An enum's integer, which must lie in [0, last].
int EnumValue(const nlohmann::json& v, int last,
              std::source_location where = std::source_location::current());
template <typename E>
E Enum(const nlohmann::json& v, E last, std::source_location where = std::source_location::current()) {
    return E(EnumValue(v, int(last), where));
}

// A vector, matrix or quaternion in the shared JSON form whose elements are
// all finite.
vector3d Vector(const nlohmann::json& v, std::source_location where = std::source_location::current());
matrix3x3d Matrix(const nlohmann::json& v, std::source_location where = std::source_location::current());
Quaterniond Quaternion(const nlohmann::json& v, std::source_location where = std::source_location::current());

} // namespace SaveRead
