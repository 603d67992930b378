/*
 * Adds orbital and surface starports to populated bodies, working from the leaves of the body tree
 * upwards. For each body PlaceStations finds the room for orbits, draws a number of orbital ports,
 * then draws surface ports until a falling balance goes negative. Each new port is named, linked
 * to its body, registered with the system and passed to PopulateBody.
 */
#include "core/Random.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/StarSystemGenerators.h"

#include <cmath>
#include <cstdlib>

using GeneratorMath::Abs;
using GeneratorMath::EARTH_RADIUS_AU;
using GeneratorMath::ONE;
using GeneratorMath::PI_FIXED;
using GeneratorMath::SFixed;
using GeneratorMath::Times;

namespace {
// A million people, in billions.
constexpr fixed PORT_POPULATION(4294967);
constexpr int64_t LATITUDE_SPACING = 0x0CCCCCCC;
// Bounds the search in PlaceOnSurface: when the comparisons run out, the latest draw is used as it
// is.
constexpr int MAX_LATITUDE_COMPARISONS = 128;
constexpr int MAX_SURFACE_PORTS = 6;
// Name draws before a repeating name source is disambiguated by number.
constexpr int MAX_NAME_ATTEMPTS = 100;

// Shifting the raw value divides by a power of two and keeps the sign, so 3 bits give an eighth.
fixed ShiftRight(fixed x, int bits) {
    return fixed(x.v >> bits);
}

SystemBody* NewPort(StarSystem::GeneratorAPI* system, SystemBody* parent, SystemBody::BodyType type,
                    Random& rand) {
    SystemBody* port = system->NewBody();
    port->type = type;
    port->seed = rand.Int32();
    port->parent = parent;
    port->averageTemp = parent->averageTemp;
    port->mass = fixed();
    return port;
}

bool NameTaken(const StarSystem* system, const std::string& name) {
    for (const SystemBody* station : system->GetSpaceStations())
        if (station->name == name)
            return true;
    return false;
}
} // namespace

// Names are compared with registered stations only, so earlier ports must have been added already.
// If the source gives a taken name each time, the last one is numbered from 2 up to the first free
// number.
std::string PopulateStarSystemGenerator::UniqueStationName(SystemBody* port, const StarSystem* system,
                                                           Random& nameGen) {
    std::string name;
    // The fallback can only repeat itself: number it at once (the same
    // names the attempts below would end with).
    const int attempts = BodyNameGenerator::HasGenerator() ? MAX_NAME_ATTEMPTS : 1;
    for (int i = 0; i < attempts; i++) {
        name = BodyNameGenerator::BodyName(*port, nameGen);
        if (!NameTaken(system, name))
            return name;
    }
    // The source keeps repeating itself: number the last name it gave.
    for (int n = 2;; n++) {
        std::string candidate = name + " " + std::to_string(n);
        if (!NameTaken(system, candidate))
            return candidate;
    }
}

// Draws from the port's own seed, so however many redraws happen here, the caller's stream is not
// disturbed.
void PopulateStarSystemGenerator::PlaceOnSurface(SystemBody* port, std::vector<int64_t>& latitudes) {
    Random rand(port->seed);
    fixed lon = rand.Fixed();
    fixed lat = SFixed(rand);
    size_t i = 0;
    for (int comparisons = 0; i < latitudes.size() && comparisons < MAX_LATITUDE_COMPARISONS; comparisons++) {
        if (std::llabs(lat.v - latitudes[i]) < LATITUDE_SPACING) {
            lon = rand.Fixed();
            lat = SFixed(rand);
            i = 1;
        } else {
            i++;
        }
    }
    latitudes.push_back(int64_t(lat.AsDouble()));
    // Scales the latitude by half of pi, so 0.5 becomes an eighth of a turn; the longitude below
    // is scaled to a full turn.
    port->inclination = (lat * PI_FIXED) * fixed(0x80000000);
    port->orbitalOffset = Times(lon * PI_FIXED, 2);
    port->SetOrbitFromParameters();
}

void PopulateStarSystemGenerator::PlaceStations(SystemBody* body, StarSystem::GeneratorAPI* system) {
    const std::vector<SystemBody*> children = body->children;
    for (SystemBody* child : children)
        PlaceStations(child, system);

    const SystemPath& p = system->GetPath();
    const uint32_t words[6] = {system->GetSeed(),   uint32_t(p.sectorX), uint32_t(p.sectorY),
                               uint32_t(p.sectorZ), body->seed,          0xABCD1234};
    Random rand(words, 6);
    // Starts from the same words as rand but runs separately, so the number of name retries does
    // not shift the placement of ports.
    Random nameGen(words, 6);
    // Read after the recursion, because the children have updated the total by then. Reading it
    // earlier would lose their share when it is written back at the end.
    fixed runningTotal = system->totalPop;

    if (body->population < PORT_POPULATION)
        return;

    fixed outer = fixed(0x40000000) * fixed(HillRadius(body) >> 16);
    const double atmosphereTop = double(body->ComputeAtmosphere().outerRadius) + 0.07839282172610018;
    const fixed inner = fixed(int64_t(atmosphereTop * 4294967296.0)) * EARTH_RADIUS_AU;
    if (uint32_t(body->children.size()) != 0)
        outer = std::min(outer, fixed(1, 2) * body->children[0]->orbMin);

    bool orbital = inner < outer;
    int n = 0;
    if (!orbital) {
        // The unused draw still advances the stream; without it the surface ports of bodies with
        // no orbital room would change.
        rand.Int32();
    } else {
        const fixed d1 = rand.Fixed();
        const fixed d2 = rand.Fixed();
        fixed a = body->population - d2 + d1;
        if (a.v >= 0) {
            // Each pass adds a port and costs 1 less a random part. Starting at 1.2, draws of 0.4
            // and 0.1 leave 0.6 and then -0.3, which makes two ports.
            do {
                n++;
                a = a + Abs(SFixed(rand)) - ONE;
            } while (a.v >= 0);
        } else {
            n = body->SurfaceGravity() > 10.5 ? 1 : 0;
        }
    }

    if (n > 0) {
        const double massKg = body->mass.AsDouble() * SystemBody::EARTH_MASS;
        fixed d = inner;
        // Orbits shorter than three hours are moved out to the three-hour radius, but not past
        // outer. For one Earth mass that radius is about 10,560 km.
        if (Orbit::PeriodFromAxis(inner.AsDouble() * SystemBody::AU, massKg) / 3600 < 3) {
            // The radius in AU of a three-hour orbit.
            const double r3 =
                (std::pow(massKg * 6.67428e-11, 0.3333333333333333) * std::pow(10800, 0.6666666666666666)) /
                (std::pow(6.283185307179586, 0.6666666666666666) * 1.49598e11) * 4294967296.0;
            d = std::min(fixed(int64_t(r3)), outer);
        }
        // Ports take the near, middle and far distance in turn, and the fourth starts again at the
        // near one. If near and far coincide, all three are equal.
        fixed radii[3] = {d, d, d};
        if (d != outer) {
            radii[1] = d + (outer - d) * fixed(1, 2);
            radii[2] = outer;
            SFixed(rand);
            SFixed(rand);
        }
        SFixed(rand);

        for (int i = 0; i < n; i++) {
            const fixed r = radii[i % 3];
            SystemBody* port = NewPort(system, body, SystemBody::STARPORT_ORBITAL, rand);
            port->rotationPeriod = fixed(0x123456);
            port->semiMajorAxis = r * (fixed(0x33333333) * SFixed(rand) + fixed(12, 10));
            port->eccentricity = ShiftRight(Abs(SFixed(rand)), 3);
            port->inclination = r + ShiftRight(SFixed(rand), 2) * PI_FIXED;
            port->argOfPeriapsis = Times(rand.Fixed() * PI_FIXED, 2);
            port->axialTilt = fixed();
            port->SetOrbitFromParameters();
            body->children.insert(body->children.begin(), port);
            system->AddSpaceStation(port);
            // Replaces the limits that SetOrbitFromParameters derived from the eccentricity, so it
            // has to follow that call.
            port->orbMin = port->orbMax = port->semiMajorAxis;
            port->name = UniqueStationName(port, system, nameGen);
            PopulateBody(port, system, runningTotal);
        }
    }

    std::vector<int64_t> latitudes;
    latitudes.reserve(8);
    auto addSurfacePort = [&] {
        SystemBody* port = NewPort(system, body, SystemBody::STARPORT_SURFACE, rand);
        port->name = UniqueStationName(port, system, nameGen);
        PlaceOnSurface(port, latitudes);
        body->children.insert(body->children.begin(), port);
        system->AddSpaceStation(port);
        PopulateBody(port, system, runningTotal);
    };
    fixed e = Times(rand.Fixed(), 3) + body->population;
    for (int i = 0; i < MAX_SURFACE_PORTS; i++) {
        // Summed in 64 bits so that three draws cannot wrap. Two thirds of the sum less 2 lowers e
        // by 1 on average: e = 1.5 with draws totalling 1.5 drops to 0.5, which still earns a
        // port.
        const uint64_t sum = uint64_t(rand.Int32()) + rand.Int32() + rand.Int32();
        e = e + fixed(int64_t(sum)) * fixed(0xAAAAAAAA) - fixed::FromInt(2);
        if (e.v < 0)
            break;
        addSurfacePort();
    }
    // The first world populated enough for ports gets one at least.
    if (system->GetSpaceStations().empty())
        addSurfacePort();

    system->totalPop = runningTotal;
}
