#pragma once

#include <functional>

class Body;
class Ship;

// What the ships ask of the game above them. Filled once at start-up by the
// game; an empty hook gives the answer noted beside it. Main thread only.
namespace ShipHooks {

struct Hooks {
    // The current time acceleration's rate: 0 (paused), 1, 10 ... 100000 (1).
    std::function<double()> timeAccelRate;
    // The game's time in seconds (0).
    std::function<double()> gameTime;
    // The roll axis of the player's flight controls reads a value (false).
    std::function<bool()> playerRolling;
    // Plays a sound effect heard from a body, relative to the listener
    // (nothing).
    std::function<void(const char* name, const Body* body, float volume)> playSfxFromBody;
    // The stereo gains of a sound heard from a body (silence).
    std::function<void(const Body* body, float volume, float* left, float* right)> stereoFromBody;
    // A damage effect at a body (nothing).
    std::function<void(Body* body)> addDamageEffect;
    // A departure hyperspace cloud that takes the ship, due at that game
    // time, not yet in a Space (null: the ship stays where it is, JUMPING).
    std::function<Body*(Ship* ship, double due)> makeDepartureCloud;
    // The player's own take-off of a manually piloted ship (nothing).
    std::function<void(Body* ship)> playerFixspeedTakeoff;
};

Hooks& Get();

// The length of one physics step at the current time acceleration, in single
// precision as the steering arithmetic uses it; 0 while paused.
float StepLength();
// The time acceleration's rate (1 without a game).
double TimeAccelRate();
void PlaySfxFromBody(const char* name, const Body* body, float volume);
double GameTime();

} // namespace ShipHooks
