#pragma once

// Lets the game make a Player for its player and answer the player's
// questions about the game (the game log, hyperspace, time acceleration, the
// view shown). Once at start-up, after the game's own hooks.
void InstallPlayerGameHooks();
