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
    // for each step due; step answers the rate the game runs at after it.
    // When a step changed the rate (a hyperspace arrival, a docking), the
    // frame's time not yet stepped is carried over to the new rate and the
    // later steps take its length: none runs at the old one. Answers the
    // steps counted: those run, and a refused one that dropped the backlog.
    // Nothing runs while paused (rate 0).
    template <typename Step>
    int Advance(float dt, float rate, Step&& step) {
        m_accumulator += float(dt * rate);
        float length = float(rate * kPhysicsStep);
        if (!(length > 0.0f))
            return 0;
        int n = 0;
        while (m_accumulator >= length) {
            if (++n > m_stepsPerFrame) {
                m_accumulator = 0.0;
                break;
            }
            const float next = step(length);
            m_accumulator -= length;
            if (next != rate) {
                if (!(next > 0.0f)) {
                    m_accumulator = m_alpha = 0.0;
                    return n;
                }
                m_accumulator = m_accumulator / rate * next;
                rate = next;
                length = float(rate * kPhysicsStep);
            }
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
