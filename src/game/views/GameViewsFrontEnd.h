#pragma once

#include "game/GameFrontEnd.h"

// The views' half of the game's front end: the game's real views (GameViews),
// for the program and for tests that draw them. What lies above the game (the
// UI's event queue, the switch to the game loop) stays for the derived class.
class GameViewsFrontEnd : public GameFrontEnd {
public:
    Game::Views* MakeViews(Game& game, const nlohmann::json* document) override;
    void DeleteViews(Game& game, Game::Views* views) override;
    void SaveViews(Game& game, nlohmann::json& document) override;
    bool DetachCameraFrame(Game& game) override;
    void AttachCameraFrame(Game& game) override;
    void SetBackgroundDrawFlags(Space& space, int drawFlags) override;
    int WorldCamType() const override;
    void SetWorldCamType(int type) override;
    bool SetViewByName(const std::string& name) override;
};
