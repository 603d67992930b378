#pragma once

#include "sound/AmbientSounds.h"

class Game;

// The ambient sound loops of a running game: what the player's situation
// (docked, landed, flying near a star or through an atmosphere) sounds like.
// Main thread, once per frame of the game loop, while the player lives.
namespace GameAmbience {

// What this frame's choice of loops reads of the game: the player's flight
// state, station, landing site, frames and speed, the air around it, the
// system and the world view's camera (an interior view without views).
AmbientSounds::AmbientSituation Situation(const Game& game);
// Plays, ramps and fades the loops for the game's situation.
void Update(const Game& game);

} // namespace GameAmbience
