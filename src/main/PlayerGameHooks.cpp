#include "main/PlayerGameHooks.h"

#include "game/Game.h"
#include "game/GameHooks.h"
#include "game/GameLog.h"
#include "game/views/View.h"
#include "ship/Player.h"
#include "ship/PlayerHooks.h"
#include "ship/PlayerShipController.h"

void InstallPlayerGameHooks() {
    // The game makes the player's ship and reads its controller itself.
    PlayerHooks::Hooks& hooks = PlayerHooks::Get();
    hooks.gameLog = [](const std::string& text) {
        if (Cv::game && Cv::game->GetLog())
            Cv::game->GetLog()->Add(text);
    };
    hooks.wantHyperspace = [] {
        if (Cv::game)
            Cv::game->WantHyperspace();
    };
    hooks.requestTimeAccel = [](int index, bool force) {
        if (Cv::game && index >= 0 && index < Game::TIMEACCEL_COUNT)
            Cv::game->RequestTimeAccel(Game::TimeAccel(index), force);
    };
    hooks.currentView = [] {
        const std::string view = Cv::currentView ? Cv::currentView->GetName() : std::string();
        if (view == "WorldView")
            return PlayerHooks::View::World;
        if (view == "SystemView")
            return PlayerHooks::View::System;
        return PlayerHooks::View::Other;
    };
}
