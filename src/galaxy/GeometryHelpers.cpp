/*
 * Measures the distance from a point to a line and draws random points in a flat ring or a
 * spherical shell, spreading the latter evenly over directions.
 */
#include "galaxy/GeometryHelpers.h"

#include "core/MathConstants.h"
#include "core/Random.h"

#include <cmath>

namespace {
constexpr double INV_2_32 = 1.0 / 4294967296.0;
} // namespace

float DistancePointToLine(const vector3f& start, const vector3f& end, const vector3f& point) {
    const vector3f d = end - start;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0f) {
        const vector3f p = point - start;
        return std::sqrt(p.z * p.z + (p.y * p.y + p.x * p.x));
    }
    // t is not clamped, so the foot may lie beyond either end: start (0,0,0), end (2,0,0) and
    // point (3,4,0) give t = 1.5 and distance 4.
    const float t = ((point.z - start.z) * d.z + ((point.x - start.x) * d.x + (point.y - start.y) * d.y)) /
                    (length * length);
    const vector3f c(start.x + d.x * t, start.y + d.y * t, start.z + d.z * t);
    return std::sqrt((c.z - point.z) * (c.z - point.z) +
                     ((c.y - point.y) * (c.y - point.y) + (c.x - point.x) * (c.x - point.x)));
}

vector3d RandomPointInRing(double minRadius, double maxRadius) {
    const double u1 = Cv::rng.Int32();
    const double u2 = Cv::rng.Int32();
    // Interpolating the squared radii makes equal areas equally likely: radii 1 and 3 at half way
    // give sqrt(5), with an area of 4 pi on each side.
    const double r =
        std::sqrt(u1 * INV_2_32 * (maxRadius * maxRadius - minRadius * minRadius) + minRadius * minRadius);
    const double a = u2 * INV_2_32 * TWO_PI;
    return vector3d(std::cos(a) * r, std::sin(a) * r, 0.0);
}

vector3d RandomPointOnSphere(double minRadius, double maxRadius) {
    const double u1 = Cv::rng.Int32();
    const double u2 = Cv::rng.Int32();
    const double u3 = Cv::rng.Int32();
    const double radius = u1 * INV_2_32 * (maxRadius - minRadius) + minRadius;
    // Scaled so that the largest output gives exactly 1.
    const double z = u2 * (INV_2_32 + 1.0 / 18446744073709551616.0) * 2.0 - 1.0;
    // A uniform z with a uniform angle covers the sphere evenly.
    const double a = u3 * INV_2_32 * TWO_PI;
    const double s = std::sqrt(1.0 - z * z);
    return vector3d(std::cos(a) * (s * radius), (s * radius) * std::sin(a), z * radius);
}
