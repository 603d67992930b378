#pragma once

// What the scripts' timers need from the game above the Lua library: its
// clock. The game implements it once and registers the object for as long as
// scripts run; the Lua library does not own it. Main thread only.
class LuaGameClock {
public:
    virtual ~LuaGameClock() = default;

    // False while no game runs; otherwise true, with now set to the game's
    // time in seconds.
    virtual bool GameTime(double& now) const = 0;

    // Makes clock the one the timers ask (null: none). It must outlive every
    // timer call.
    static void Register(LuaGameClock* clock);
    // The registered clock; a call without one is a programming error and
    // stops the program with a message.
    static LuaGameClock& Get();
};
