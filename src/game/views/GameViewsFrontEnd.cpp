/*
 * Connects the game's front-end interface to the views by forwarding each call to the GameViews
 * function that does the work. It keeps no state, so ownership and null handling are those of
 * GameViews.
 */
#include "game/views/GameViewsFrontEnd.h"

#include "game/views/GameViews.h"

Game::Views* GameViewsFrontEnd::MakeViews(Game& game, const nlohmann::json* document) {
    return GameViews::Make(game, document);
}

// The game is not needed, because Delete finds the current view through Cv::currentView.
void GameViewsFrontEnd::DeleteViews(Game&, Game::Views* views) {
    GameViews::Delete(views);
}

void GameViewsFrontEnd::SaveViews(Game& game, nlohmann::json& document) {
    GameViews::Save(game, document);
}

bool GameViewsFrontEnd::DetachCameraFrame(Game& game) {
    return GameViews::DetachCameraFrame(game);
}

void GameViewsFrontEnd::AttachCameraFrame(Game& game) {
    GameViews::AttachCameraFrame(game);
}

void GameViewsFrontEnd::SetBackgroundDrawFlags(Space& space, int drawFlags) {
    GameViews::SetBackgroundDrawFlags(space, drawFlags);
}

int GameViewsFrontEnd::WorldCamType() const {
    return GameViews::WorldCamType();
}

void GameViewsFrontEnd::SetWorldCamType(int type) {
    GameViews::SetWorldCamType(type);
}

bool GameViewsFrontEnd::SetViewByName(const std::string& name) {
    return GameViews::SetViewByName(name);
}
