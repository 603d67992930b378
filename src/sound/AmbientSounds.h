#pragma once

// The looping background sounds of a running game: the hum of the station
// the player is docked at, the sound of the landing site, the noise of the
// nearest star or gas giant, and the rush of air in an atmosphere.
//
// The rules are functions of what one frame reads about the player's ship
// and its surroundings (AmbientSituation); the game fills that in from the
// player, its frame and the bodies. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Fixed.h"

namespace AmbientSounds {

// The player's flight state, as the ships have it.
enum class FlightState { Flying, Docking, Undocking, Docked, Landed, Jumping, Hyperspace };

// The kinds of body whose noise can be heard in space.
enum class BodyKind {
    BrownDwarf,
    WhiteDwarf,
    StarM,
    StarK,
    StarG,
    StarF,
    StarA,
    StarB,
    StarO,
    GasGiant,
    Other, // any other body: the walk goes on to the parent frame
};

// The system body of one frame on the way from the player's frame to the
// root; an empty entry is a frame without a system body, which ends the walk.
struct FrameBody {
    BodyKind kind = BodyKind::Other;
    fixed massInEarths;
};

// The body the player landed on.
struct SurfaceBody {
    uint32_t seed = 0;
    fixed life;
    fixed atmosphereDensity;
};

// What one frame's update reads.
struct AmbientSituation {
    FlightState flightState = FlightState::Flying;
    // Any camera but the internal one.
    bool exteriorView = true;
    float effectsVolume = 1.0f;
    // Docked: the seed of the station's system body; empty when the station
    // has none (nothing plays then).
    std::optional<uint32_t> stationSeed;
    // Landed: the body of the player's frame; empty when it has none.
    std::optional<SurfaceBody> surface;
    // Flying: whether the player has a frame at all, whether it rotates and
    // whether its body is a planet.
    bool hasFrame = true;
    bool frameRotating = false;
    bool frameBodyIsPlanet = false;
    bool inHyperspace = false;
    uint32_t systemSeed = 0;
    // From the player's frame towards the root.
    std::vector<std::optional<FrameBody>> frameBodies;
    // The player's speed and the planet's atmosphere density at its position.
    double speed = 0.0;
    double atmosphereDensity = 0.0;
};

// The loop of a station by its body's seed.
const char* StationLoop(uint32_t seed);
// The loop of a landing site; null for none.
const char* SurfaceLoop(const SurfaceBody& body);
// The loop of a star or gas giant; null for any other body.
const char* StarLoop(const FrameBody& body);
// The first star or gas giant on the walk from the player's frame towards
// the root; null when the walk ends without one.
const char* StarLoopOnWalk(const std::vector<std::optional<FrameBody>>& frameBodies);
// The four air-rush gains at speed and density, for the base gain b.
std::array<float, 4> AirflowGains(double speed, double density, float b);

// The per-frame choice of loops.
void Update(const AmbientSituation& situation);
// A change of camera: the playing station, star and surface loops take
// 0.3 x effects volume, halved for any camera but the external one.
void UpdateForCamType(float effectsVolume, bool externalCamera);

} // namespace AmbientSounds
