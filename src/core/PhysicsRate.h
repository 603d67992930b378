#pragma once

// The physics runs this many fixed steps per second of game time at 1x; a
// step at a time acceleration is that rate times kPhysicsStep.
inline constexpr double kPhysicsRate = 60.0;
inline constexpr double kPhysicsStep = 1.0 / kPhysicsRate;
