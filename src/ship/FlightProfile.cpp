/*
 * Plans a straight trip in three phases, a burn up to a peak speed, a coast and a braking burn to
 * rest, and tells the state at a given time. The static functions solve a single burn in closed
 * form, with the mass falling as fuel is spent and the acceleration held at a cap once the craft
 * is light enough. The constructor picks the peak speed and derives the time and distance of both
 * burns from it; TotalTime and StateAtTime only read these. Without a usable route the time is
 * infinite and the craft stays at its start.
 */
#include "ship/FlightProfile.h"

#include <cmath>
#include <limits>

namespace {

double CapMass(const FlightProfile::Burn& b) {
    // The mass at which full thrust gives just the capped acceleration: 1000 N and a cap of 10
    // m/s^2 give 100 kg. Any lighter, and thrust is held back to keep to the cap.
    return b.F / b.aMax;
}

// The time at which the cap starts to govern a burn that starts above it.
double CapTime(const FlightProfile::Burn& b) {
    // Fuel flows at F/ve, so this is the mass to lose divided by the flow. From 150 kg down to 100
    // kg with ve 2000 and F 1000 it takes 50 / 0.5 = 100 s.
    return (b.m - CapMass(b)) * b.ve / b.F;
}

bool UncappedFor(const FlightProfile::Burn& b, double t) {
    return CapMass(b) < b.m - (b.F / b.ve) * t;
}

} // namespace

double FlightProfile::TimeForSpeedChange(const Burn& b, double dv) {
    if (b.m < CapMass(b))
        return dv / b.aMax;
    // The rocket equation: the mass ends at m/E, and the fuel burnt, m*(1 - 1/E), is divided by
    // the flow F/ve.
    const double E = std::exp(dv / b.ve);
    const double t = (E - 1) * b.m * b.ve / (E * b.F);
    if (UncappedFor(b, t))
        return t;
    const double tc = CapTime(b);
    // Speed gained before the cap is taken off and the rest is flown at aMax. For m 150, ve 2000,
    // F 1000, aMax 10 and dv 1386, full thrust would need 150 s, past the 100 s at which the cap
    // sets in; 811 is gained by then and the other 575 takes 57.5 s, 157.5 s in all.
    return (dv - b.ve * std::log(b.ve * b.m / (b.ve * b.m - tc * b.F))) / b.aMax + tc;
}

double FlightProfile::FuelUsedInTime(const Burn& b, double t) {
    // At constant acceleration the flow shrinks with the mass, so the mass decays exponentially.
    if (b.m < CapMass(b))
        return b.m - b.m / std::exp(t * b.aMax / b.ve);
    if (UncappedFor(b, t))
        return (b.F / b.ve) * t;
    const double mc = CapMass(b);
    // The fuel burnt at full flow down to the cap mass, plus the exponential decay from there.
    return mc - mc / std::exp((t - CapTime(b)) * b.aMax / b.ve) + (b.m - mc);
}

double FlightProfile::SpeedGainedInTime(const Burn& b, double t) {
    if (b.m < CapMass(b))
        return t * b.aMax;
    // The inverse of TimeForSpeedChange, split at the same moment so that the two agree.
    if (UncappedFor(b, t))
        return b.ve * std::log(b.ve * b.m / (b.ve * b.m - t * b.F));
    const double tc = CapTime(b);
    return b.ve * std::log(b.ve * b.m / (b.ve * b.m - tc * b.F)) + (t - tc) * b.aMax;
}

double FlightProfile::AccelerationDistance(const Burn& b, double t, double v0) {
    if (b.m < CapMass(b))
        return v0 * t + b.aMax * t * t / 2;
    const double h = b.ve * b.m;
    const double l = h / b.F;
    if (UncappedFor(b, t))
        return (std::log(h / (h - t * b.F)) * (t - l) + t) * b.ve + v0 * t;
    const double tc = CapTime(b);
    const double L = std::log(h / (h - tc * b.F));
    // The capped part starts at v0 plus the L*ve gained by tc; the remaining terms are the
    // full-thrust distance up to tc.
    return (L * b.ve + v0) * (t - tc) + b.aMax * (t - tc) * (t - tc) / 2 + ((tc - l) * L + tc) * b.ve +
           v0 * tc;
}

double FlightProfile::DecelerationDistance(const Burn& b, double t, double v) {
    if (b.m < CapMass(b))
        return v * t - b.aMax * t * t / 2;
    if (UncappedFor(b, t))
        return BurnDistanceUncapped(b, t, v);
    const double tc = CapTime(b);
    const double L = std::log(b.ve * b.m / (b.ve * b.m - tc * b.F));
    // Braking has taken L*ve off the speed by tc, and the capped part goes on from what is left.
    return BurnDistanceUncapped(b, tc, v) + (v - L * b.ve) * (t - tc) - b.aMax * (t - tc) * (t - tc) / 2;
}

double FlightProfile::BurnDistanceUncapped(const Burn& b, double t, double v) {
    const double D = b.ve * b.m;
    const double g = t * b.F;
    // The integral over t of v - ve*ln(D/(D - g)), the speed left while braking at full thrust.
    return std::log(D - g) * (g - D) * b.ve / b.F - std::log(D) * t * b.ve - t * b.ve + t * v +
           D * b.ve * std::log(D) / b.F;
}

double FlightProfile::TripDistance(const Burn& b, double k, double vPeak, double v0, double vEnd) {
    const double t1 = TimeForSpeedChange(b, vPeak - v0);
    // Braking starts with the mass left after the first burn, and k scales thrust and cap alike,
    // so the cap mass is the same in both burns.
    const Burn braking{b.ve, b.m - FuelUsedInTime(b, t1), k * b.F, k * b.aMax};
    const double t2 = TimeForSpeedChange(braking, vPeak - vEnd);
    return AccelerationDistance(b, t1, v0) + DecelerationDistance(braking, t2, vPeak) + t2 * vEnd;
}

double FlightProfile::PeakSpeedConstantAccel(double d, double v0, double vEnd, double a1, double a2) {
    // Solves d = (vp^2 - v0^2)/(2*a1) + (vp^2 - vEnd^2)/(2*a2) for vp. From rest to rest over 1000
    // m at 10 m/s^2 both ways, vp is sqrt(1000/0.1) = 100, with 500 m for each half.
    return std::sqrt((vEnd * vEnd / (2 * a2) + d + v0 * v0 / (2 * a1)) / (1 / (2 * a1) + 1 / (2 * a2)));
}

FlightProfile::FlightProfile(double distance_, double startSpeed_, double exhaustVelocity_, double thrust_,
                             double accelerationCap_, double mass_, double fuelMass_,
                             double decelerationFactor_)
    : distance(distance_), startSpeed(startSpeed_), exhaustVelocity(exhaustVelocity_), thrust(thrust_),
      accelerationCap(accelerationCap_), mass(mass_), fuelMass(fuelMass_),
      decelerationFactor(decelerationFactor_) {
    const double inputs[] = {distance,        startSpeed, exhaustVelocity, thrust,
                             accelerationCap, mass,       fuelMass,        decelerationFactor};
    for (double x : inputs)
        if (!std::isfinite(x) || x < 0)
            return;
    // The formulas below divide by these values and take the logarithm of mass over the mass
    // without fuel, which must stay above zero.
    if (exhaustVelocity <= 0 || thrust <= 0 || accelerationCap <= 0 || decelerationFactor <= 0 ||
        fuelMass <= 0 || mass <= fuelMass)
        return;
    const Burn b = Accelerating();
    const double k = decelerationFactor;
    // The peak that uses up the fuel: speeding up costs peak - start and braking costs peak,
    // together the whole speed budget. With a budget of 3000 and a start at 1000 the peak is 2000,
    // 1000 up and 2000 down.
    const double vHalf = (exhaustVelocity * std::log(mass / (mass - fuelMass)) + startSpeed) / 2;
    // If both burns at that peak fit into the distance, the rest is coasted; otherwise the peak is
    // lowered until they just fill it.
    if (distance >= TripDistance(b, k, vHalf, startSpeed, 0)) {
        peakSpeed = vHalf;
        accelTime = TimeForSpeedChange(b, peakSpeed - startSpeed);
        accelDistance = AccelerationDistance(b, accelTime, startSpeed);
        massAfterAccel = mass - FuelUsedInTime(b, accelTime);
        decelTime = TimeForSpeedChange(Braking(), peakSpeed);
        decelDistance = DecelerationDistance(Braking(), decelTime, peakSpeed);
    } else {
        // A craft lighter than the cap mass from the start accelerates evenly, so the peak has an
        // exact formula; otherwise it must be searched for.
        peakSpeed = b.m < CapMass(b) ? PeakSpeedConstantAccel(distance, startSpeed, 0, accelerationCap,
                                                              k * accelerationCap)
                                     : SearchPeakSpeed();
        accelTime = TimeForSpeedChange(b, peakSpeed - startSpeed);
        massAfterAccel = mass - FuelUsedInTime(b, accelTime);
        decelTime = TimeForSpeedChange(Braking(), peakSpeed);
        accelDistance = AccelerationDistance(b, accelTime, startSpeed);
        // Braking takes whatever distance is left, so there is no coast and the small error of the
        // search ends up here.
        decelDistance = distance - accelDistance;
    }
    const double results[] = {peakSpeed, accelTime, accelDistance, massAfterAccel, decelTime, decelDistance};
    m_hasRoute = true;
    // A search that ended in NaN or a burn without a finite solution is caught here and leaves no
    // route.
    for (double x : results)
        m_hasRoute = m_hasRoute && std::isfinite(x);
    // A trip of no length needs no speed; any other needs some.
    m_hasRoute = m_hasRoute && (peakSpeed > 0 || distance == 0);
}

double FlightProfile::SearchPeakSpeed() const {
    const Burn b = Accelerating();
    const double k = decelerationFactor;
    // The first guess ignores the fuel burnt and treats both burns as even accelerations at the
    // starting mass.
    double w = PeakSpeedConstantAccel(distance, startSpeed, 0, thrust / mass, k * thrust / mass);
    double u = w;
    for (int round = 0; round < kMaxPeakSpeedRounds; ++round) {
        const double E = std::exp(w / exhaustVelocity);
        const double used = FuelUsedInTime(b, (E - 1) * mass * exhaustVelocity / (E * thrust));
        const double a1 = thrust / (mass - used);
        const double D = 2 * a1 * k;
        // Corrects w by the distance still missing, as if the burns were even at a1 and k*a1. When
        // u equals w the a1 terms cancel and TripDistance equals distance, so a1 affects how the
        // search settles, not where.
        u = std::sqrt(distance - TripDistance(b, k, w, startSpeed, 0) + w * w / D + w * w / (2 * a1)) /
            std::sqrt(1 / (2 * a1) + 1 / D);
        // NaN fails this test too and ends the search: the caller sees it.
        if (!(std::fabs(u - w) > 1))
            break;
        w = u;
    }
    return u;
}

double FlightProfile::TotalTime() const {
    if (!m_hasRoute)
        return std::numeric_limits<double>::infinity();
    // Answered early because the peak speed may be 0 here, and the line below divides by it.
    if (distance == 0)
        return 0;
    return (distance - accelDistance - decelDistance) / peakSpeed + accelTime + decelTime;
}

void FlightProfile::StateAtTime(double t) {
    time = t;
    if (!m_hasRoute) {
        position = 0;
        speed = startSpeed;
        remainingFuel = fuelMass;
        phase = 0;
        return;
    }
    const Burn b = Accelerating();
    if (t < accelTime) {
        speed = startSpeed + SpeedGainedInTime(b, t);
        remainingFuel = fuelMass - FuelUsedInTime(b, t);
        phase = 1;
        position = AccelerationDistance(b, t, startSpeed);
        return;
    }
    const double T = (distance - accelDistance - decelDistance) / peakSpeed + decelTime + accelTime;
    if (t < T - decelTime) {
        speed = peakSpeed;
        phase = 0;
        // Coasting burns nothing, so the fuel stays at what the first burn left.
        remainingFuel = fuelMass - (mass - massAfterAccel);
        position = (t - accelTime) * peakSpeed + accelDistance;
        return;
    }
    // Time since braking began, counted from the end of the coast.
    const double tb = t - (T - decelTime);
    speed = peakSpeed - SpeedGainedInTime(Braking(), tb);
    remainingFuel = fuelMass - (FuelUsedInTime(Braking(), tb) + (mass - massAfterAccel));
    phase = -1;
    // Braking starts decelDistance short of the target, and the distance braked so far is added to
    // that point.
    position = DecelerationDistance(Braking(), tb, peakSpeed) + (distance - decelDistance);
}
