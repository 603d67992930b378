#pragma once

// How a ship with finite fuel crosses a straight distance: accelerate,
// coast, brake, under the rocket equation and an acceleration cap. Below the
// mass F / aMax the cap governs (constant acceleration aMax, the mass
// decaying exponentially); above it the engine burns at F / ve kg/s. Braking
// uses thrust k F and cap k aMax. A value computed once per query; any
// thread.
class FlightProfile {
public:
    // The parameters of one burn from mass m.
    struct Burn {
        double ve;   // effective exhaust velocity (m/s)
        double m;    // mass at the start of the burn (kg)
        double F;    // thrust (N)
        double aMax; // acceleration cap (m/s^2)
    };

    // The peak-speed search stops after this many rounds whatever it found.
    static constexpr int kMaxPeakSpeedRounds = 100;

    // Works the profile out. Inputs that give no way across (no fuel, no
    // thrust, no cap, a mass not above the fuel, non-finite or negative
    // numbers) make a profile without a route: TotalTime is infinite.
    FlightProfile(double distance, double startSpeed, double exhaustVelocity, double thrust,
                  double accelerationCap, double mass, double fuelMass, double decelerationFactor);

    // Fills position, time, speed, remaining fuel and phase for t seconds
    // after the start.
    void StateAtTime(double t);
    bool HasRoute() const { return m_hasRoute; }
    // The whole trip's duration (s); infinite without a route.
    double TotalTime() const;

    // The helpers of the burns, for a burn described by b.
    static double TimeForSpeedChange(const Burn& b, double dv);
    static double FuelUsedInTime(const Burn& b, double t);
    static double SpeedGainedInTime(const Burn& b, double t);
    static double AccelerationDistance(const Burn& b, double t, double v0);
    static double DecelerationDistance(const Burn& b, double t, double v);
    static double BurnDistanceUncapped(const Burn& b, double t, double v);
    // Accelerating from v0 to vPeak at b, then braking to vEnd with thrust
    // and cap scaled by k.
    static double TripDistance(const Burn& b, double k, double vPeak, double v0, double vEnd);
    static double PeakSpeedConstantAccel(double d, double v0, double vEnd, double a1, double a2);

    // Inputs.
    double distance, startSpeed, exhaustVelocity, thrust, accelerationCap, mass, fuelMass, decelerationFactor;
    // The state of the last StateAtTime.
    double position = 0, time = 0, speed = 0, remainingFuel = 0;
    int phase = 0; // 1 accelerating, 0 coasting, -1 braking
    // The profile.
    double accelDistance = 0, decelDistance = 0, accelTime = 0, decelTime = 0, peakSpeed = 0,
           massAfterAccel = 0;

private:
    Burn Accelerating() const { return {exhaustVelocity, mass, thrust, accelerationCap}; }
    Burn Braking() const {
        return {exhaustVelocity, massAfterAccel, decelerationFactor * thrust,
                decelerationFactor * accelerationCap};
    }
    double SearchPeakSpeed() const;

    bool m_hasRoute = false;
};
