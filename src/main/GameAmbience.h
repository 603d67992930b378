#pragma once

class Game;

// The ambient sound loops of a running game: what the player's situation
// (docked, landed, flying near a star or through an atmosphere) sounds like.
// Main thread, once per frame of the game loop.
namespace GameAmbience {
void Update(const Game& game);
}
