#pragma once

class Body;
class Ship;

// What the ships need from the game above them. The game implements every
// member once and registers the object for as long as ships run; the ships
// do not own it. Every call is made on the main thread.
class ShipGame {
public:
    virtual ~ShipGame() = default;

    // Where effects are heard from: the player's ship, or null when nobody
    // listens. Ships use it for the gains of their own looping sounds.
    virtual const Body* Listener() const = 0;
    // Plays a one-shot sound effect heard from a body, relative to the
    // listener.
    virtual void PlaySfxFromBody(const char* name, const Body* body, float volume) = 0;
    // A departure hyperspace cloud that takes the ship, appearing at game
    // time `birth` and due at `due`, not yet in a Space; the caller adds it
    // to the Space.
    virtual Body* MakeDepartureCloud(Ship* ship, double birth, double due) = 0;

    // Makes game the one the ships call (null: none). The registered game
    // must outlive every ship step.
    static void Register(ShipGame* game);
    // The registered game; a call without one is a programming error and
    // stops the program with a message.
    static ShipGame& Get();
};
