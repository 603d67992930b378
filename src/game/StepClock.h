#pragma once

#include <algorithm>

#include "core/PhysicsRate.h"

// Turns rendered frames into fixed physics steps: game time accumulates at
// the time-acceleration rate and is spent in steps of rate / 60 game
// seconds, at most a few per frame, so that a slow frame cannot snowball;
// a backlog beyond that is dropped. Main thread.
class StepClock {
public:
    // A frame runs at most maxCycles - 1 steps (3 for the default 4), and
    // one at least; 0 or less means 4.
    explicit StepClock(int maxCycles = 4) { SetMaxCycles(maxCycles); }

    void SetMaxCycles(int maxCycles) {
        if (maxCycles <= 0)
            maxCycles = 4;
        m_stepsPerFrame = std::max(maxCycles - 1, 1);
    }
    // One step is due at once: the first frame runs a step however short.
    void Reset(float rate) { m_accumulator = float(rate * kPhysicsStep); }
    void Drop() { m_accumulator = 0.0; }

    // Adds a frame of dt real seconds at the rate and calls step(length)
    // for each step due. Answers the steps counted: those run, and a refused
    // one that dropped the backlog. Nothing runs while paused (rate 0).
    template <typename Step>
    int Advance(float dt, float rate, Step&& step) {
        m_accumulator += float(dt * rate);
        const float length = float(rate * kPhysicsStep);
        if (!(length > 0.0f))
            return 0;
        int n = 0;
        while (m_accumulator >= length) {
            if (++n > m_stepsPerFrame) {
                m_accumulator = 0.0;
                break;
            }
            step(length);
            m_accumulator -= length;
        }
        m_alpha = m_accumulator / length;
        return n;
    }

    // The part of a step that has accumulated since the last one ran: where
    // bodies are drawn between their last two positions.
    double GetAlpha() const { return m_alpha; }
    double GetAccumulator() const { return m_accumulator; }

private:
    double m_accumulator = 0.0;
    double m_alpha = 0.0;
    int m_stepsPerFrame = 3;
};
