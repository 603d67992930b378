#pragma once

#include "lua/LuaGameClock.h"

// The game's clock as script tests set it: no game runs until a test says
// so. Registered for its lifetime.
class TestLuaGameClock final : public LuaGameClock {
public:
    TestLuaGameClock() { LuaGameClock::Register(this); }
    ~TestLuaGameClock() override { LuaGameClock::Register(nullptr); }
    TestLuaGameClock(const TestLuaGameClock&) = delete;
    TestLuaGameClock& operator=(const TestLuaGameClock&) = delete;

    bool GameTime(double& now) const override {
        now = time;
        return running;
    }

    double time = 0;
    bool running = false;
};
