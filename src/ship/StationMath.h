#pragma once

#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/Quaternion.h"
#include "core/Vector3.h"

// Rotation and transform arithmetic of the docking stages: quaternions, the
// rotation and translation parts of 4x4 transforms, orthonormalising
// locators. Pure functions, any thread.
namespace StationMath {

// The standard conversions (from the trace when it is positive, otherwise
// from the largest diagonal element).
Quaterniond QuatFromMatrix(const matrix3x3d& m);
matrix3x3d MatrixFromQuat(const Quaterniond& q);
Quaterniond Multiply(const Quaterniond& a, const Quaterniond& b);
Quaterniond Normalized(const Quaterniond& q);
// Rotation by angle (radians) about a unit axis.
Quaterniond FromAxisAngle(const vector3d& axis, double angle);
double Dot(const Quaterniond& a, const Quaterniond& b);

matrix3x3d RotationOf(const matrix4x4d& m);
// A transform from a rotation and a translation.
matrix4x4d Compose(const matrix3x3d& rotation, const vector3d& translation);
matrix4x4d Translation(const vector3d& t);

// Makes the rotation part orthonormal in place: X = (cell 0, 4, 8) is
// normalised, Z = X × old Y normalised, Y = Z × X normalised; the
// translation is left alone. False when the result holds a NaN or an
// infinity (zero or parallel X and Y).
bool Orthonormalize(matrix4x4f& m);

} // namespace StationMath
