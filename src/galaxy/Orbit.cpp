/*
 * Follows a body along an ellipse or hyperbola with its focus at the origin, and builds such an
 * orbit from a shape or from a start position and velocity. A time becomes a mean anomaly,
 * SolveKepler turns that into a true anomaly and radius, and the orientation matrix carries the
 * point out of the orbit's own plane. The shape must be set before times are asked for; an axis
 * near 0 means a fixed point.
 */
#include "galaxy/Orbit.h"

#include "core/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace {
// Shapes below this size are fixed points.
constexpr double STATIC_AXIS = 1e-6;

// Inverse through the adjugate and the determinant.
matrix3x3d Inverse(const matrix3x3d& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    // Must not be 0: such a matrix has no inverse, and k would not be finite.
    const double det = a * A + b * B + c * C;
    const double k = 1.0 / det;
    matrix3x3d r;
    r[0] = A * k;
    r[1] = -(b * i - c * h) * k;
    r[2] = (b * f - c * e) * k;
    r[3] = B * k;
    r[4] = (a * i - c * g) * k;
    r[5] = -(a * f - c * d) * k;
    r[6] = C * k;
    r[7] = -(a * h - b * g) * k;
    r[8] = (a * e - b * d) * k;
    return r;
}

// 1 - e^2 for bound orbits, e^2 - 1 otherwise.
double ShapeFactor(double e, bool boundAtOne) {
    // Not negative for an e of 0 or more, so callers can take its root: 0.5 gives 0.75, 2 gives 3,
    // and 1 gives 0.
    return (boundAtOne ? e <= 1.0 : e < 1.0) ? 1.0 - e * e : e * e - 1.0;
}
} // namespace

Orbit Orbit::FromStaticPosition(const vector3d& position) {
    Orbit o;
    // PositionAtTime returns this point only if IsStatic holds, so a new Orbit has to start with
    // an axis within STATIC_AXIS.
    o.m_staticPosition = position;
    return o;
}

double Orbit::PeriodFromAxis(double semiMajorAxis, double centralMass) {
    return TWO_PI * std::sqrt(semiMajorAxis * semiMajorAxis * semiMajorAxis / (G * centralMass));
}

double Orbit::ArealVelocity(double semiMajorAxis, double centralMass, double eccentricity) {
    const double d = ShapeFactor(eccentricity, false);
    // An ellipse's area over its period. For a hyperbola the period is only formal, yet the
    // quotient is still the true rate, half of sqrt(G M a (e^2 - 1)).
    return PI * semiMajorAxis * semiMajorAxis * std::sqrt(d) / PeriodFromAxis(semiMajorAxis, centralMass);
}

double Orbit::SetShapeAroundCentralMass(double semiMajorAxis, double centralMass, double eccentricity) {
    m_semiMajorAxis = semiMajorAxis;
    m_eccentricity = eccentricity;
    m_arealVelocity = ArealVelocity(semiMajorAxis, centralMass, eccentricity);
    return m_arealVelocity;
}

double Orbit::SetShapeForPairMember(double semiMajorAxis, double totalMass, double ownMass,
                                    double eccentricity) {
    m_semiMajorAxis = semiMajorAxis;
    m_eccentricity = eccentricity;
    // The member's own axis is scaled up to that of the pair's relative orbit, whose period both
    // members share: axis 3, total 4 and own mass 1 give 3 * 4 / 3 = 4. ownMass must be below
    // totalMass. The period is returned here, not the areal velocity as in
    // SetShapeAroundCentralMass.
    const double period = PeriodFromAxis(semiMajorAxis * totalMass / (totalMass - ownMass), totalMass);
    m_arealVelocity =
        PI * semiMajorAxis * semiMajorAxis * std::sqrt(std::fabs(1.0 - eccentricity * eccentricity)) / period;
    return period;
}

bool Orbit::IsStatic() const {
    return std::fabs(m_semiMajorAxis) <= STATIC_AXIS;
}

double Orbit::Period() const {
    const double e = m_eccentricity;
    // 0 means no period; MeanAnomalyAtTime tests for it before dividing.
    if (e < 0.0 || e >= 1.0 || m_arealVelocity == 0.0)
        return 0.0;
    return std::sqrt(1.0 - e * e) * m_semiMajorAxis * PI * m_semiMajorAxis / m_arealVelocity;
}

double Orbit::MeanAnomalyAtTime(double t) const {
    const double e = m_eccentricity;
    if (e < 1.0) {
        const double period = Period();
        // A fixed point (or a shape without motion) stays where it started.
        if (period == 0.0)
            return m_meanAnomalyAtStart;
        return t * TWO_PI / period + m_meanAnomalyAtStart;
    }
    const double denominator = std::sqrt(e * e - 1.0) * m_semiMajorAxis * m_semiMajorAxis;
    if (denominator == 0.0)
        return m_meanAnomalyAtStart;
    // Unbound orbits use M = H - e sinh H, which falls with time, hence the minus. SolveKepler,
    // FromPositionAndVelocity and TimeAtPosition must keep the same sign.
    return m_meanAnomalyAtStart - 2.0 * t * m_arealVelocity / denominator;
}

void Orbit::SolveKepler(double M, double e, double a, double& cosTrue, double& sinTrue, double* radius) {
    cosTrue = 0.0;
    sinTrue = 0.0;
    if (e < 1.0) {
        double E = M;
        double step = 0.0;
        for (int i = 0; i < 10; i++) {
            step = (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
            E -= step;
            if (std::fabs(step) < 1e-4)
                break;
        }
        if (std::fabs(step) >= 1e-4) {
            // Newton did not settle: bisect a bracket around M instead.
            const auto f = [&](double x) { return x - e * std::sin(x) - M; };
            // E - M equals e sin E and e is below 1, so the root lies within 1.1 of M. Fourteen
            // halvings cut the width of 2.2 to about 0.00013.
            double lo = M - 1.1, hi = M + 1.1;
            double flo = f(lo);
            double mid = 0.0;
            for (int i = 0; i < 14; i++) {
                mid = (hi + lo) * 0.5;
                const double fmid = f(mid);
                if (fmid * flo < 0.0) {
                    hi = mid;
                } else {
                    lo = mid;
                    flo = fmid;
                }
            }
            E = mid;
        }
        const double q = 1.0 - e * std::cos(E);
        cosTrue = (std::cos(E) - e) / q;
        sinTrue = std::sqrt(1.0 - e * e) * std::sin(E) / q;
        if (radius)
            *radius = q * a;
        return;
    }

    // Hyperbolic, solved for s = sinh H.
    double s = 2.0;
    for (int i = 0; i < 50; i++) {
        // The divisor is the slope of the function being solved; it is at least e - 1, so for e
        // above 1 there is a single root and no division by 0.
        const double step = (e * s + M - std::asinh(s)) / (e - 1.0 / std::sqrt(s * s + 1.0));
        s -= step;
        if (std::fabs(step) < 1e-4)
            break;
    }
    const double C = std::sqrt(s * s + 1.0);
    cosTrue = (C - e) / (1.0 - e * C);
    sinTrue = std::sqrt(e * e - 1.0) * s / (e * C - 1.0);
    if (radius)
        *radius = (e * C - 1.0) * a;
}

vector3d Orbit::PositionAtTime(double t) const {
    if (IsStatic())
        return m_staticPosition;
    double cosTrue, sinTrue, r;
    SolveKepler(MeanAnomalyAtTime(t), m_eccentricity, m_semiMajorAxis, cosTrue, sinTrue, &r);
    // Periapsis lies on -x in the orbit's own frame. VelocityAtTime, TimeAtPosition and
    // FromPositionAndVelocity depend on the same choice.
    return m_orientation * vector3d(-r * cosTrue, r * sinTrue, 0.0);
}

vector3d Orbit::VelocityAtTime(double centralMass, double t) const {
    if (IsStatic())
        return vector3d(0.0, 0.0, 0.0);
    double cosTrue, sinTrue;
    SolveKepler(MeanAnomalyAtTime(t), m_eccentricity, m_semiMajorAxis, cosTrue, sinTrue);
    const double e = m_eccentricity;
    const double d = ShapeFactor(e, true);
    // A parabola (e exactly 1) has no finite axis; it has no speed on this form.
    if (d == 0.0)
        return vector3d(0.0, 0.0, 0.0);
    // Speed comes from centralMass, not m_arealVelocity, so the mass must fit the one behind the
    // shape or the velocity will not match the motion.
    const double k = std::sqrt(G * centralMass / (m_semiMajorAxis * d));
    return m_orientation * vector3d(k * sinTrue, k * (e + cosTrue), 0.0);
}

Orbit Orbit::FromPositionAndVelocity(const vector3d& position, const vector3d& velocity, double centralMass) {
    const vector3d& p = position;
    vector3d v = velocity;
    const double m = centralMass;
    const double pLen = p.Length();

    if (std::fabs(m) > 1e-6) {
        const double vLen = v.Length();
        const bool radial =
            vLen <= 1e-6 || pLen <= 1e-6 || std::fabs(1.0 - std::fabs(p.Dot(v)) / vLen / pLen) <= 1e-6;
        if (radial) {
            // Motion straight along p has no angular momentum, and so no orbital plane: L / |L|
            // below would be 0 / 0. A small sideways push, along x if p lies on the z axis and
            // along z otherwise, supplies one.
            const double nudge = vLen * 1e-6 + 0.001;
            if (std::fabs(p.x) <= 1e-6 && std::fabs(p.y) <= 1e-6)
                v.x += nudge;
            else
                v.z += nudge;
        }
    }

    const vector3d L = p.Cross(v);
    const double mu = G * m;
    const double energy = v.LengthSqr() * 0.5 - mu / pLen;
    // Without a mass, or at an energy of about 0, the axis formula has nothing finite to give, so
    // the body stays at p.
    if (std::fabs(m) <= 1e-6 || std::fabs(energy) <= 1e-6 || !std::isfinite(energy))
        return FromStaticPosition(p);

    const double L2 = L.LengthSqr();
    double e = std::sqrt(std::max(0.0, L2 * 2.0 * energy / (mu * mu) + 1.0));
    // Keeps e at least 0.0001 away from 1, because the axis is divided by |1 - e|.
    if (e >= 1.0 && e < 1.0001)
        e = 1.0001;
    if (e > 0.9999 && e < 1.0)
        e = 0.9999;

    // The part before the last division is the periapsis distance, a * |1 - e|; the axis comes out
    // positive for hyperbolas too.
    double a =
        (std::sqrt(std::max(0.0, mu * mu + L2 * 2.0 * energy)) - mu) / (2.0 * energy) / std::fabs(1.0 - e);
    // An ellipse reaches less than 2a from its focus, so a start 10 away needs an axis of at least
    // 5.
    if (e < 1.0 && a < pLen * 0.5)
        a = pLen * 0.5;

    // A circle (e exactly 0) has no periapsis of its own: the start point is
    // taken as one, where the form below would divide 0 by 0.
    const double x = e > 0.0 ? std::clamp((ShapeFactor(e, false) * a - pLen) / (pLen * e), -1.0, 1.0) : 1.0;
    // At an apsis p.v is 0 and either sign gives the same point; take +1.
    const double pv = p.Dot(v);
    // acos gives only 0 to pi. Moving outward means periapsis is behind, so the anomaly is
    // positive; moving inward makes it negative.
    const double sign = pv < 0.0 ? -1.0 : 1.0;
    const double trueAnomaly = sign * std::acos(x);

    // rHat points from p to the focus and b along the sideways motion. Turning both back by the
    // true anomaly puts periapsis on -col0, so the orbit at time 0 lies in the direction of p.
    const vector3d rHat = -p / pLen;
    const vector3d n = -L / L.Length();
    const vector3d b = n.Cross(rHat);
    const double c = std::cos(trueAnomaly), s = std::sin(trueAnomaly);
    const vector3d col0 = rHat * c + b * s;
    const vector3d col1 = b * c - rHat * s;

    Orbit o;
    o.m_orientation = matrix3x3d{{col0.x, col1.x, n.x, col0.y, col1.y, n.y, col0.z, col1.z, n.z}};
    o.m_eccentricity = e;
    o.m_semiMajorAxis = a;
    o.m_arealVelocity = ArealVelocity(a, m, e);
    if (e < 1.0) {
        const double E = 2.0 * std::atan(std::sqrt((1.0 - e) / (1.0 + e)) * std::tan(trueAnomaly / 2.0));
        o.m_meanAnomalyAtStart = E - e * std::sin(E);
    } else {
        const double H = 2.0 * std::atanh(std::sqrt((e - 1.0) / (e + 1.0)) * std::tan(trueAnomaly / 2.0));
        o.m_meanAnomalyAtStart = H - e * std::sinh(H);
    }
    return o;
}

double Orbit::TimeAtPosition(const vector3d& position, double centralMass) const {
    if (IsStatic())
        return 0.0;
    const double e = m_eccentricity;
    const double a = m_semiMajorAxis;
    const vector3d q = Inverse(m_orientation) * position;
    // The true anomaly of the point, seen from the focus: own-frame points
    // are (-r cos v, r sin v, 0).
    const double r = q.Length();
    if (r == 0.0)
        return 0.0;
    // Only the direction of the point matters from here on, not its distance.
    const double c = -q.x / r;
    const double s = std::copysign(std::sqrt(q.z * q.z + q.y * q.y) / r, q.y);
    const double x = (c + e) / (c * e + 1.0);

    if (e <= 1.0) {
        double E = std::acos(std::clamp(x, -1.0, 1.0));
        if (s < 0.0)
            E = -E;
        double M = E - e * std::sin(E) - m_meanAnomalyAtStart;
        // Whole turns are added to get a coming pass, not a past one: -pi/2 becomes 3 pi/2, three
        // quarters of a period.
        while (M < 0.0)
            M += TWO_PI;
        return Period() * M / TWO_PI;
    }

    double H = std::acosh(std::max(x, 1.0));
    if (s < 0.0)
        H = -H;
    // Mean anomaly falls by 1/K per second on this branch (K = sqrt(a^3 / GM)).
    const double M = H - e * std::sinh(H);
    const double K = std::sqrt(a * a * a / (G * centralMass));
    // A hyperbola passes each point once, so a negative result means before time 0.
    return K * (m_meanAnomalyAtStart - M);
}

vector3d Orbit::PositionAtAngleOffset(double offset, double t) const {
    const double e = m_eccentricity;
    const double a = m_semiMajorAxis;
    double cosTrue, sinTrue;
    SolveKepler(MeanAnomalyAtTime(t), e, a, cosTrue, sinTrue);
    double phi = std::atan2(sinTrue, cosTrue) + offset * TWO_PI;
    double r;
    if (e < 1.0) {
        r = (1.0 - e * e) * a / (e * std::cos(phi) + 1.0);
    } else {
        r = (e * e - 1.0) * a / (e * std::cos(phi) + 1.0);
        // Stop the drawn branch just short of the asymptotes.
        const double limit = std::acos(-1.0 / e);
        // The asymptotes lie at acos(-1/e), 120 degrees for e = 2. At or past them r is infinite
        // or negative, so angle and radius are both replaced.
        if (phi <= -limit) {
            phi = 1e-4 - limit;
            r = 1.49598e13;
        }
        if (phi >= limit) {
            phi = limit - 1e-4;
            r = 1.49598e13;
        }
    }
    return m_orientation * vector3d(-r * std::cos(phi), r * std::sin(phi), 0.0);
}

vector3d Orbit::ApoapsisPosition() const {
    // Only a bound orbit has a farthest point; others get the origin.
    if (m_eccentricity < 1.0)
        return m_orientation * vector3d(m_semiMajorAxis * (1.0 + m_eccentricity), 0.0, 0.0);
    return vector3d(0.0, 0.0, 0.0);
}

vector3d Orbit::PeriapsisPosition() const {
    return m_orientation * vector3d(-m_semiMajorAxis * std::fabs(1.0 - m_eccentricity), 0.0, 0.0);
}
