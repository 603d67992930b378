#pragma once

#include "core/Color.h"
#include "core/Fixed.h"
#include "core/Matrix3x3.h"
#include "core/Quaternion.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

#include <nlohmann/json.hpp>

// The one JSON form of each value type, shared by every saver and loader.
// vector3d and matrix3x3d are stored bit-exactly as the decimal bit patterns
// of their doubles; a zero vector, an identity matrix or quaternion writes
// nothing (the target keeps its value, normally null) and reads back from
// null. fixed is "f<high>/<low>" of its raw value's 32-bit halves.
// Malformed input (for vector3d and matrix3x3d, a string that is not exactly
// their parenthesised list) raises the JSON library's type_error, which save loaders
// turn into a corrupt-save report.

void VectorToJson(nlohmann::json& out, const vector3d& v);
void VectorToJson(nlohmann::json& out, const vector2f& v);
void VectorToJson(nlohmann::json& out, const vector2d& v);
void JsonToVector(vector3d* out, const nlohmann::json& in);
void JsonToVector(vector2f* out, const nlohmann::json& in);
void JsonToVector(vector2d* out, const nlohmann::json& in);

void MatrixToJson(nlohmann::json& out, const matrix3x3d& m);
void JsonToMatrix(matrix3x3d* out, const nlohmann::json& in);

void QuaternionToJson(nlohmann::json& out, const Quaternionf& q);
void QuaternionToJson(nlohmann::json& out, const Quaterniond& q);
void JsonToQuaternion(Quaternionf* out, const nlohmann::json& in);
void JsonToQuaternion(Quaterniond* out, const nlohmann::json& in);

void ColorToJson(nlohmann::json& out, const Color4ub& c);
void ColorToJson(nlohmann::json& out, const Color3ub& c);
void JsonToColor(Color4ub* out, const nlohmann::json& in);
void JsonToColor(Color3ub* out, const nlohmann::json& in);

void FixedToJson(nlohmann::json& out, const fixed& f);
void JsonToFixed(const nlohmann::json& in, fixed& out);
