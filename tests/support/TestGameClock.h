#pragma once

#include "core/GameClock.h"

// The game's clock as tests set it: no game runs until a test says so
// (running), and then its time is `time`, or the variable given to Run.
// Registered for its lifetime.
class TestGameClock final : public GameClock {
public:
    TestGameClock() { GameClock::Register(this); }
    ~TestGameClock() override { GameClock::Register(nullptr); }
    TestGameClock(const TestGameClock&) = delete;
    TestGameClock& operator=(const TestGameClock&) = delete;

    bool GameTime(double& now) const override {
        now = m_follow ? *m_follow : time;
        return running;
    }

    // A running game whose time is the test's variable `now`, which must
    // outlive the clock's reads.
    void Run(const double& now) {
        m_follow = &now;
        running = true;
    }

    double time = 0;
    bool running = false;

private:
    const double* m_follow = nullptr;
};
