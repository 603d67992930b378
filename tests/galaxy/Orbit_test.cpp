/*
 * Checks the Kepler orbit code against references that do not share its method: tabulated
 * solutions, a numerical integration of the motion, and the conservation of energy and angular
 * momentum. Orbits are made either from a position and velocity or from a shape around a mass,
 * then asked for position, velocity and time. The later tests cover the edges: eccentricity close
 * to 1, states with no usable orbit, and the points used for drawing. Units are metres, seconds
 * and kilograms, with the central mass at the origin.
 */
#include "galaxy/Orbit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double EARTH_MASS = 5.9742e24;
constexpr double PI = 3.141592653589793;

// Reference values from a separate script (orbit_model.py beside this file):
// elliptic by Newton to machine
// precision, hyperbolic by bisection on M = H - e sinh H; the last rows
// reproduce the 14-step bisection taken when Newton has not settled.
struct KeplerCase {
    // M is the mean anomaly and e the eccentricity. For e > 1 the sign of M is reversed against
    // the ellipse: by M = H - e sinh H a positive H gives a negative M, so the row with M = -2 has
    // a positive sine while the elliptic row with M = -1.2 has a negative one.
    double M, e, cosTrue, sinTrue, radiusOverA;
};
const KeplerCase keplerCases[] = {
    {0.0, 0.0, 1.000000000000, 0.000000000000, 1.000000000000},
    {1.0, 0.0, 0.540302305868, 0.841470984808, 1.000000000000},
    {0.5, 0.3, 0.611875264420, 0.790954272250, 0.768865133028},
    {2.0, 0.6, -0.927934573517, 0.372743111635, 1.443915428283},
    {-1.2, 0.8, -0.901761338522, -0.432234297977, 1.292217234266},
    {3.0, 0.95, -0.999932289326, 0.011636870863, 1.947494542802},
    {0.0, 1.5, 1.000000000000, 0.000000000000, 0.500000000000},
    {-2.0, 1.5, -0.380466300328, 0.924794784974, 2.911713021175},
    {3.0, 2.5, 0.126877565957, -0.991918385381, 3.985745713397},
    {-0.5, 1.1, -0.728545928961, 0.684996955756, 1.057404591206},
    // Bisection fallback: differs visibly from the exact -0.999910 / 0.013382.
    {0.1, 0.9999, -0.999516317827, 0.031098720206, 0.342663495848},
    {0.01, 0.999, -0.974339368972, 0.225083971156, 0.075051707218},
    {0.1, 0.99, -0.949755602654, 0.312992484298, 0.333099252312},
};

TEST(Orbit, SolveKeplerMatchesReferenceValues) {
    for (const auto& c : keplerCases) {
        double cosTrue, sinTrue, r;
        // An axis of 2 shows that the radius scales with it; its tolerance is doubled for the same
        // reason.
        Orbit::SolveKepler(c.M, c.e, 2.0, cosTrue, sinTrue, &r);
        SCOPED_TRACE(testing::Message() << "M=" << c.M << " e=" << c.e);
        EXPECT_NEAR(cosTrue, c.cosTrue, 2e-7);
        EXPECT_NEAR(sinTrue, c.sinTrue, 2e-7);
        EXPECT_NEAR(r, 2.0 * c.radiusOverA, 4e-7);
    }
}

// Two-body motion integrated numerically with RK4, independent of Kepler.
struct State {
    vector3d p, v;
};
// The state is relative to a fixed central mass at the origin. The step is duration / steps, so
// 3000 s in 20000 steps moves 0.15 s at a time, which keeps the integration error well below the
// tolerances of the test.
State Integrate(State s, double mass, double duration, int steps) {
    const double mu = Orbit::G * mass;
    // Gravity is -mu p / |p|^3; LengthSqr times Length gives the cube. The position must not be
    // the origin.
    const auto accel = [mu](const vector3d& p) { return p * (-mu / (p.LengthSqr() * p.Length())); };
    const double h = duration / steps;
    for (int i = 0; i < steps; i++) {
        // Each stage needs the derivatives of the one before it: k2 and k3 are taken at the middle
        // of the step, k4 at its end. Position and velocity advance together only after all four
        // are known, since an earlier update would shift the point the later stages start from.
        const vector3d k1p = s.v, k1v = accel(s.p);
        const vector3d k2p = s.v + k1v * (h / 2), k2v = accel(s.p + k1p * (h / 2));
        const vector3d k3p = s.v + k2v * (h / 2), k3v = accel(s.p + k2p * (h / 2));
        const vector3d k4p = s.v + k3v * h, k4v = accel(s.p + k3p * h);
        s.p += (k1p + k2p * 2.0 + k3p * 2.0 + k4p) * (h / 6);
        s.v += (k1v + k2v * 2.0 + k3v * 2.0 + k4v) * (h / 6);
    }
    return s;
}

struct MotionCase {
    const char* name;
    vector3d p, v;
    double duration;
    double tolerance; // relative to the start distance
};

TEST(Orbit, FollowsIntegratedMotion) {
    const double r = 7.0e6;
    const double vc = std::sqrt(Orbit::G * EARTH_MASS / r);
    const double far = 1e7, vFar = std::sqrt(Orbit::G * EARTH_MASS / far);
    // Escape speed is the root of 2 times vc, so the sum of the squared factors tells the kind of
    // orbit. "nearly parabolic" has 0.0025 + 1.96 = 1.9625, just under 2 and still bound, and gets
    // a looser tolerance; "hyperbolic" has 0.04 + 2.56 = 2.6 and escapes. "retrograde inclined"
    // has 0.64 + 0.36 = 1 across the radius, a circle whose angular momentum points to negative z.
    const MotionCase cases[] = {
        {"circular", {r, 0, 0}, {0, vc, 0}, 3000.0, 1e-7},
        // Its eccentricity rounds to exactly 0 and its axis to the start
        // distance: a circle with no periapsis of its own.
        {"circular, eccentricity 0", {far, 0, 0}, {0, vFar, 0}, 3000.0, 1e-7},
        {"eccentric", {r, 0, 0}, {0.3 * vc, 1.2 * vc, 0.1 * vc}, 4000.0, 1e-7},
        {"nearly parabolic", {r, 0, 0}, {0.05 * vc, 1.4 * vc, 0}, 2000.0, 1e-5},
        {"retrograde inclined", {0, r, 0}, {0.8 * vc, 0, -0.6 * vc}, 3000.0, 1e-7},
        {"hyperbolic", {r, 0, 0}, {-0.2 * vc, 1.6 * vc, 0}, 3000.0, 1e-7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Orbit orbit = Orbit::FromPositionAndVelocity(c.p, c.v, EARTH_MASS);
        ASSERT_FALSE(orbit.IsStatic());
        // Time 0 of the orbit is the moment of the state it was made from, so that state has to
        // come back.
        EXPECT_NEAR((orbit.PositionAtTime(0.0) - c.p).Length(), 0.0, r * 1e-9);
        EXPECT_NEAR((orbit.VelocityAtTime(EARTH_MASS, 0.0) - c.v).Length(), 0.0, vc * 1e-7);
        for (int k = 1; k <= 4; k++) {
            const double t = c.duration * k / 4;
            const State s = Integrate({c.p, c.v}, EARTH_MASS, t, 20000);
            EXPECT_NEAR((orbit.PositionAtTime(t) - s.p).Length(), 0.0, r * c.tolerance) << "t=" << t;
            EXPECT_NEAR((orbit.VelocityAtTime(EARTH_MASS, t) - s.v).Length(), 0.0, vc * c.tolerance * 10)
                << "t=" << t;
            const double period = orbit.Period();
            double back = orbit.TimeAtPosition(s.p, EARTH_MASS);
            // A closed orbit passes the same point once every turn, so whole periods are taken
            // off. The durations here are shorter than the periods, which leaves t itself to
            // compare with. An open orbit reports a period of 0, and fmod by 0 would give NaN.
            if (period > 0.0)
                back = std::fmod(back, period);
            EXPECT_NEAR(back, t, c.duration * c.tolerance * 100) << "t=" << t;
        }
    }
}

TEST(Orbit, EnergyAndAngularMomentumAreConserved) {
    const double r = 4.2e7;
    const double vc = std::sqrt(Orbit::G * EARTH_MASS / r);
    const vector3d p(r, 1e6, 0), v(0.1 * vc, 1.25 * vc, 0.2 * vc);
    const Orbit orbit = Orbit::FromPositionAndVelocity(p, v, EARTH_MASS);
    const double mu = Orbit::G * EARTH_MASS;
    // Energy per unit of mass: negative here, as the squared speed is 1.6125 vc^2 and so below
    // escape speed, which is why a period exists.
    const double energy0 = v.LengthSqr() / 2 - mu / p.Length();
    const vector3d L0 = p.Cross(v);
    const double period = orbit.Period();
    ASSERT_GT(period, 0.0);
    // The samples leave out both ends of the turn, where one position belongs to time 0 and to the
    // full period alike.
    for (int i = 1; i < 16; i++) {
        const double t = period * i / 16;
        const vector3d pt = orbit.PositionAtTime(t), vt = orbit.VelocityAtTime(EARTH_MASS, t);
        EXPECT_NEAR(vt.LengthSqr() / 2 - mu / pt.Length(), energy0, std::fabs(energy0) * 1e-7);
        EXPECT_NEAR((pt.Cross(vt) - L0).Length(), 0.0, L0.Length() * 1e-7);
        EXPECT_NEAR(orbit.TimeAtPosition(pt, EARTH_MASS), t, period * 1e-6);
    }
    EXPECT_NEAR((orbit.PositionAtTime(period) - p).Length(), 0.0, r * 1e-7);
}

TEST(Orbit, CircularShapeAroundMass) {
    Orbit orbit;
    const double a = 1.49598e11, sun = 1.98892e30;
    orbit.SetShapeAroundCentralMass(a, sun, 0.0);
    // 2 pi sqrt(a^3 / (G M)) from orbit_model.py: 31554236.836 s.
    EXPECT_NEAR(orbit.Period(), 31554236.836, 1e-2);
    EXPECT_DOUBLE_EQ(orbit.Period(), Orbit::PeriodFromAxis(a, sun));
    const vector3d start = orbit.PositionAtTime(0.0);
    EXPECT_NEAR((orbit.PositionAtTime(orbit.Period()) - start).Length(), 0.0, a * 1e-9);
    EXPECT_NEAR(start.Length(), a, a * 1e-12);
    // Half a period later it is on the far side.
    EXPECT_NEAR((orbit.PositionAtTime(orbit.Period() / 2) + start).Length(), 0.0, a * 1e-9);
}

TEST(Orbit, EccentricityIsPushedAwayFromOne) {
    // Speeds giving e^2 = 1 + 2 eps L^2 / mu^2 just either side of 1.
    const double r = 7.0e6, mu = Orbit::G * EARTH_MASS;
    // Starting at periapsis with a purely sideways speed makes the eccentricity a direct input.
    const auto orbitForE = [&](double e) {
        // At periapsis v^2 = mu (1 + e) / r.
        return Orbit::FromPositionAndVelocity({r, 0, 0}, {0, std::sqrt(mu * (1 + e) / r), 0}, EARTH_MASS);
    };
    // Values closer to 1 than 1e-4 move out to that distance on their own side, so 1.00005 becomes
    // 1.0001 and stays a hyperbola, while 0.99995 becomes 0.9999 and stays an ellipse. An
    // eccentricity of 0.5 is left alone.
    EXPECT_DOUBLE_EQ(orbitForE(1.00005).GetEccentricity(), 1.0001);
    EXPECT_DOUBLE_EQ(orbitForE(0.99995).GetEccentricity(), 0.9999);
    EXPECT_NEAR(orbitForE(0.5).GetEccentricity(), 0.5, 1e-9);
}

TEST(Orbit, DegenerateInputsGiveFixedPoints) {
    const vector3d p(1e7, 2e6, -3e5);
    struct Case {
        const char* name;
        vector3d v;
        double mass;
    };
    const double mu = Orbit::G * EARTH_MASS;
    // Without mass nothing pulls the body. At escape speed the energy is zero whatever the
    // direction, so no finite semi-major axis exists.
    const Case cases[] = {
        {"no mass", {10, 20, 30}, 0.0},
        {"parabolic", {0, std::sqrt(2 * mu / p.Length()), 0}, EARTH_MASS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Orbit o = Orbit::FromPositionAndVelocity(p, c.v, c.mass);
        EXPECT_TRUE(o.IsStatic());
        // The comparison is exact: a static orbit returns the very position it was given, also for
        // times before 0.
        for (double t : {0.0, 100.0, -1e9})
            EXPECT_EQ(o.PositionAtTime(t), p);
        EXPECT_EQ(o.VelocityAtTime(EARTH_MASS, 5.0), vector3d(0, 0, 0));
        EXPECT_EQ(o.Period(), 0.0);
        EXPECT_EQ(o.MeanAnomalyAtTime(50.0), 0.0);
        EXPECT_EQ(o.TimeAtPosition(p, EARTH_MASS), 0.0);
    }
    // A body at the centre with no velocity: nothing divides by zero.
    const Orbit centre = Orbit::FromPositionAndVelocity({0, 0, 0}, {0, 0, 0}, EARTH_MASS);
    EXPECT_TRUE(centre.IsStatic());
    // A radial start is nudged sideways and still gives a finite orbit.
    const Orbit radial = Orbit::FromPositionAndVelocity({7e6, 0, 0}, {1000, 0, 0}, EARTH_MASS);
    EXPECT_TRUE(std::isfinite(radial.GetSemiMajorAxis()));
    EXPECT_NEAR((radial.PositionAtTime(0) - vector3d(7e6, 0, 0)).Length(), 0.0, 7e6 * 1e-4);
}

TEST(Orbit, ExactlyParabolicShapeStaysFinite) {
    Orbit orbit;
    orbit.SetShapeAroundCentralMass(1e7, EARTH_MASS, 1.0);
    // An orbit that never closes reports a period of 0, so callers must test for it before
    // dividing.
    EXPECT_EQ(orbit.Period(), 0.0);
    for (double t : {0.0, 10.0, 1000.0}) {
        const vector3d v = orbit.VelocityAtTime(EARTH_MASS, t);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_TRUE(std::isfinite(orbit.MeanAnomalyAtTime(t)));
    }
}

TEST(Orbit, ApsesAndDrawingPoints) {
    Orbit ellipse;
    ellipse.SetShapeAroundCentralMass(1e8, EARTH_MASS, 0.5);
    // The long axis lies along x with periapsis on the negative side: apoapsis at a(1 + e) = 1.5e8
    // and periapsis at -a(1 - e) = -0.5e8.
    EXPECT_EQ(ellipse.ApoapsisPosition(), vector3d(1.5e8, 0, 0));
    EXPECT_EQ(ellipse.PeriapsisPosition(), vector3d(-0.5e8, 0, 0));
    // Time 0 at mean anomaly 0 is periapsis; half a turn on is apoapsis.
    EXPECT_NEAR((ellipse.PositionAtAngleOffset(0.0, 0.0) - vector3d(-0.5e8, 0, 0)).Length(), 0.0, 1e-3);
    EXPECT_NEAR((ellipse.PositionAtAngleOffset(0.5, 0.0) - vector3d(1.5e8, 0, 0)).Length(), 0.0, 1e-3);

    Orbit hyperbola;
    hyperbola.SetShapeAroundCentralMass(1e8, EARTH_MASS, 2.0);
    // A hyperbola has no farthest point, and the zero vector stands for that.
    EXPECT_EQ(hyperbola.ApoapsisPosition(), vector3d(0, 0, 0));
    EXPECT_EQ(hyperbola.Period(), 0.0);
    // Beyond the asymptote (acos(-1/2) = 2 pi / 3) the point is clamped far out.
    const vector3d far = hyperbola.PositionAtAngleOffset(0.4, 0.0);
    EXPECT_NEAR(far.Length(), 1.49598e13, 1.0);
    // The first argument counts turns, so 0.4 is 144 degrees, past the asymptote at 120. The angle
    // is held 1e-4 radians inside the asymptote and the distance at 1.49598e13. The minus sign
    // below follows from periapsis lying on negative x.
    const double phi = 2 * PI / 3 - 1e-4;
    EXPECT_NEAR(far.x, -1.49598e13 * std::cos(phi), 1e3);
}
} // namespace
