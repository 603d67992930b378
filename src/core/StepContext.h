#pragma once

#include "core/PhysicsRate.h"

class Space;

// What one physics step hands down to everything it moves (the Space, its
// bodies, their controllers, guns and propulsion), so that none of them
// asks the game for its clock, its rate or the Space it moves in. Made by
// the game for each step and passed by reference for the step's duration.
struct StepContext {
    // The step's length in game seconds: the rate over kPhysicsRate in
    // single precision, as the game steps it.
    float length = 0;
    // The game time the step ends at, in seconds.
    double time = 0;
    // The time acceleration the step runs at: 1, 10 ... 100000 (0 only
    // for a step of no time).
    double rate = 0;
    // The Space being stepped, which the bodies add to and remove from: set
    // by the Space for what it steps; null for a body stepped on its own.
    Space* space = nullptr;

    // 1 / rate in single precision (1, 0.1 .. 0.00001); 0 for rate 0.
    float InverseRate() const { return rate > 0 ? 1.0f / float(rate) : 0.0f; }

    // A step of the usual length at that rate, ending at that game time.
    static StepContext AtRate(double rate, double time = 0) {
        return StepContext{float(rate * kPhysicsStep), time, rate};
    }
};
