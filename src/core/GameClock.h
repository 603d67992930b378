#pragma once

// The running game's clock: the one time that everything below the game
// reads outside a physics step (drawing, the scripts' timers, bodies made by
// scripts). Inside a step, the step's own time comes down with it
// (StepContext::time). The game implements it once and registers the object
// for as long as anything may ask; tests register theirs (tests/support).
// Not owned by the libraries that read it. Main thread only.
class GameClock {
public:
    virtual ~GameClock() = default;

    // False while no game runs; otherwise true, with now set to the game's
    // time in seconds.
    virtual bool GameTime(double& now) const = 0;

    // Makes clock the one read (null: none). It must outlive every read.
    static void Register(GameClock* clock);
    // The registered clock; a call without one is a programming error and
    // stops the program with a message.
    static GameClock& Get();
    // The game's time in seconds; 0 while no game runs.
    static double Now();
};
