#pragma once

#include "core/Vector3.h"

// Distance of `point` from the infinite line through `start` and `end`; the
// distance to `start` when the two coincide.
float DistancePointToLine(const vector3f& start, const vector3f& end, const vector3f& point);

// A point in the plane z = 0 between the two radii, uniform over the ring's
// area. Draws two numbers from Cv::rng (main thread only).
vector3d RandomPointInRing(double minRadius, double maxRadius);

// A point in a uniformly random direction at a distance uniform between the
// two radii. Draws three numbers from Cv::rng (main thread only).
vector3d RandomPointOnSphere(double minRadius, double maxRadius);
