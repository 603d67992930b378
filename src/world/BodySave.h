#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

// Readers shared by the body classes' restoring constructors; each throws
// SavedGameCorruptException for a value of the wrong kind.
namespace BodySave {

// obj[key], which must be an object (obj too).
const nlohmann::json& Object(const nlohmann::json& obj, const char* key);
// A saved index: booleans, integers and floating values, truncated.
uint32_t Index(const nlohmann::json& v);

} // namespace BodySave
