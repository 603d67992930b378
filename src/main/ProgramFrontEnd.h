#pragma once

#include "game/views/GameViewsFrontEnd.h"

// The program around the game: the game's views, the UI's event queue and
// the switch to the game loop. Registered once at start-up.
class ProgramFrontEnd final : public GameViewsFrontEnd {
public:
    void QueueUiEvent(const char* name) override;
    void StartGame(Game* game) override;
};
