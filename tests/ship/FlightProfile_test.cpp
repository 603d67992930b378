// Flight profiles against a numerical integration of the rocket equation
// with its acceleration cap (tests/ship/flight_profile.py, whose output is
// pasted below), and the inputs that give no route.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ship/FlightProfile.h"

namespace {

struct State {
    double t, position, speed, fuel;
    // 1 while accelerating, 0 while coasting at the peak speed, -1 while braking.
    int phase;
};
struct Case {
    const char* name;
    // Passed to the constructor in this order. k scales both thrust and cap while braking: in
    // "uncapped long" 3690.5 kg at 0.85 * 1e6 / 20000 = 42.5 kg/s last 86.83 s, and in "light
    // long" 2231.4 m/s at 0.85 * 60 = 51 m/s^2 take 43.75 s.
    double in[8]; // distance, v0, ve, F, aMax, m, fuel, k
    // On the long trips the peak splits what the fuel can give: 20000 * ln(30000 / 22000) = 6203.1
    // m/s, half to speed up and half to stop, so 3101.5. A start at 500 m/s makes it (500 +
    // 6203.1) / 2 = 3351.5. The total is both burns plus the distance between them at peak speed.
    double peak, accelTime, accelDistance, decelTime, decelDistance, total;
    // Samples at a quarter, a half and nine tenths of the total time. On the long trips all three
    // fall in the coast, so speed and fuel repeat; the short ones catch both burns.
    std::vector<State> states;
};

// Output of flight_profile.py.
const Case kCases[] = {
    {"uncapped long",
     {1000000000.0, 0.0, 20000.0, 1000000.0, 60.0, 30000.0, 8000.0, 0.85},
     3101.5492830383946,
     86.19069685339443,
     130209.06127506057,
     86.83447429012236,
     138139.77983616333,
     322506.01424411224,
     {{80626.50356102806, 249929958.680844, 3101.5492830383946, 3690.4651573300216, 0},
      {161253.00712205612, 499997032.9944432, 3101.5492830383946, 3690.4651573300216, 0},
      {290255.412819701, 900104351.8962017, 3101.5492830383946, 3690.4651573300216, 0}}},
    {"capped long",
     {1000000000.0, 0.0, 20000.0, 1000000.0, 40.0, 30000.0, 8000.0, 0.85},
     3101.5492830383946,
     86.19069685339443,
     130209.06127506057,
     91.44233988379384,
     142108.17896350456,
     322509.34262040386,
     {{80627.33565510096, 249932539.46161926, 3101.5492830383946, 3690.4651573300216, 0},
      {161254.67131020193, 500002194.5559936, 3101.5492830383946, 3690.4651573300216, 0},
      {290258.4083583635, 900113642.7069926, 3101.5492830383946, 3690.4651573300216, 0}}},
    {"capped short",
     {200000.0, 0.0, 20000.0, 1000000.0, 40.0, 30000.0, 8000.0, 0.85},
     2639.8295960979585,
     74.1909229755386,
     95772.0960846376,
     78.39973933248324,
     104227.90391536243,
     152.59066230802182,
     {{38.147665577005455, 24785.084893607545, 1313.8117996876247, 6092.616721114609, 1},
      {76.29533115401091, 101255.70401396355, 2571.675716217079, 4201.016503662551, -1},
      {137.33159607721964, 196041.7352619666, 518.808251844956, 1645.074683990304, -1}}},
    {"light long",
     {1000000000.0, 0.0, 20000.0, 1000000.0, 60.0, 10000.0, 2000.0, 0.85},
     2231.4355131420975,
     37.19059188569269,
     41494.20374425798,
     43.75363751260175,
     48816.710287400274,
     448182.48388715414,
     {{112045.62097178854, 249981083.52476367, 2231.4355131420975, 944.2719099991118, 0},
      {224091.24194357707, 500003661.2532716, 2231.4355131420975, 944.2719099991118, 0},
      {403364.23549843876, 900039785.6188843, 2231.4355131420975, 944.2719099991118, 0}}},
    {"light short",
     {50000.0, 0.0, 20000.0, 1000000.0, 60.0, 10000.0, 2000.0, 0.85},
     1660.3483841522316,
     27.672473069202464,
     22972.97297297891,
     32.55585066966244,
     27027.027027021082,
     60.22832373886491,
     {{15.057080934716227, 6801.47058823735, 903.4248560829005, 1558.3378815963024, 1},
      {30.114161869432454, 26875.000000016058, 1535.8222553408918, 1146.2262941373374, -1},
      {54.20549136497842, 49075.00000002412, 307.1644510685312, 601.2580473131657, -1}}},
    {"moving start",
     {500000000.0, 500.0, 20000.0, 1000000.0, 60.0, 30000.0, 8000.0, 0.85},
     3351.5492830383946,
     79.72777143263791,
     150837.41401302704,
     94.4379159616025,
     162674.63916750674,
     149265.36075817703,
     {{37316.34018954426, 124951179.0667136, 3351.5492830383946, 4013.6114283680654, 0},
      {74632.68037908852, 250018732.27459753, 3351.5492830383946, 4013.6114283680654, 0},
      {134338.82468235932, 450126817.4072117, 3351.5492830383946, 4013.6114283680654, 0}}},
};

// Close to the integrated value: relative error below tol, or absolute below
// tol for values near 0.
void ExpectClose(double actual, double expected, double tol, const char* what) {
    // The allowance turns from absolute to relative at 1: with tol 1e-7, an expected 3101.5 may be
    // off by 3.1e-4 and an expected 0.5 by 1e-7.
    EXPECT_NEAR(actual, expected, tol * std::max(1.0, std::fabs(expected))) << what;
}

TEST(FlightProfile, MatchesTheIntegratedTrips) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlightProfile p(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], c.in[6], c.in[7]);
        // Without a route the numbers below mean nothing, so the test ends here.
        ASSERT_TRUE(p.HasRoute());
        const bool coasts = c.accelDistance + c.decelDistance < c.in[0];
        // Without a coast the peak speed is searched to within 1 m/s.
        const double tol = coasts ? 1e-7 : 1e-4;
        ExpectClose(p.peakSpeed, c.peak, coasts ? 1e-12 : 1e-4, "peak speed");
        ExpectClose(p.accelTime, c.accelTime, tol, "acceleration time");
        ExpectClose(p.accelDistance, c.accelDistance, tol, "acceleration distance");
        ExpectClose(p.decelTime, c.decelTime, tol, "deceleration time");
        ExpectClose(p.decelDistance, c.decelDistance, tol, "deceleration distance");
        ExpectClose(p.TotalTime(), c.total, tol, "total time");
        for (const State& s : c.states) {
            // StateAtTime leaves its answer in the profile's own fields, so they are compared
            // before the next call overwrites them.
            p.StateAtTime(s.t);
            EXPECT_EQ(p.phase, s.phase) << s.t;
            ExpectClose(p.position, s.position, tol, "position");
            ExpectClose(p.speed, s.speed, tol, "speed");
            ExpectClose(p.remainingFuel, s.fuel, tol, "fuel");
        }
    }
}

TEST(FlightProfile, ALightShipAcceleratesAtExactlyTheCap) {
    // 10 t under 1 MN: the 60 m/s^2 cap governs from the start.
    FlightProfile p(1e9, 0, 20000, 1e6, 60, 10000, 2000, 0.85);
    // 1e6 / 10000 = 100 m/s^2 uncapped, and more as fuel burns, so the cap holds throughout: 60 *
    // 10 = 600 m/s and 60 * 10^2 / 2 = 3000 m.
    p.StateAtTime(10);
    EXPECT_EQ(p.phase, 1);
    EXPECT_DOUBLE_EQ(p.speed, 600);
    EXPECT_DOUBLE_EQ(p.position, 3000);
}

TEST(FlightProfile, ImpossibleTripsHaveNoRouteAndEnd) {
    const double inf = INFINITY, nan = NAN;
    // Each row spoils a single input of one and the same trip, in the constructor's order.
    const double cases[][8] = {
        {1e6, 0, 20000, 1e6, 60, 30000, 0, 0.85},     // empty tank
        {1e6, 0, 20000, 0, 60, 30000, 8000, 0.85},    // no thrust
        {1e6, 0, 20000, 1e6, 0, 30000, 8000, 0.85},   // no cap
        {1e6, 0, 0, 1e6, 60, 30000, 8000, 0.85},      // no exhaust velocity
        {1e6, 0, 20000, 1e6, 60, 30000, 30000, 0.85}, // all fuel
        {1e6, 0, 20000, 1e6, 60, 30000, 8000, 0},     // no braking
        {nan, 0, 20000, 1e6, 60, 30000, 8000, 0.85},  // not a number
        {inf, 0, 20000, 1e6, 60, 30000, 8000, 0.85},  // no end
        {-5, 0, 20000, 1e6, 60, 30000, 8000, 0.85},   // backwards
        {1e6, 0, 20000, 1e6, 60, 30000, -100, 0.85},  // negative fuel
    };
    for (const auto& in : cases) {
        FlightProfile p(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7]);
        EXPECT_FALSE(p.HasRoute()) << in[0] << " " << in[3] << " " << in[6];
        // An infinite time ranks a trip without a route behind one of any finite length.
        EXPECT_EQ(p.TotalTime(), inf);
        // A profile without a route can still be asked for a state; it stays at the start.
        p.StateAtTime(10);
        EXPECT_EQ(p.position, 0);
    }
    // Nearly all of the mass as fuel, and a huge distance: the search is
    // bounded, and what it answers is a number or no route.
    FlightProfile extreme(1e300, 0, 20000, 1e30, 1e-300, 1e-290, 1e-300, 1e-300);
    // Here 1e30 / 1e-290 = 1e320 is past the largest double, about 1.8e308, so what must not
    // happen is a route whose time is infinite or not a number.
    EXPECT_TRUE(!extreme.HasRoute() || std::isfinite(extreme.TotalTime()));
    // No distance is a trip already over, not an impossible one: 0 s, where -5 m gave infinity.
    FlightProfile none(0, 0, 20000, 1e6, 60, 30000, 8000, 0.85);
    EXPECT_EQ(none.TotalTime(), 0);
}

} // namespace
