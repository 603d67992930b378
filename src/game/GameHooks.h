#pragma once

#include <functional>
#include <memory>
#include <string>

#include <lua.hpp>

#include <nlohmann/json.hpp>

#include "game/Game.h"

class Body;
class Player;
class Space;

// What the game asks of the views, the UI and the ships' controllers, which
// it does not know itself. Filled at start-up by the libraries that own the
// service; an empty hook gives the answer noted beside it, so a game runs
// without views (headless, in tests). Main thread only.
namespace GameHooks {

// A short scene drawn at a time in seconds since it began.
struct Cutscene {
    virtual ~Cutscene() = default;
    virtual void Draw(float time) = 0;
};

struct Hooks {
    // Makes the game's views: for a new game (null document) or from the
    // save's "sector_view" and "world_view" (SavedGameCorruptException for
    // malformed ones) (null: the game has no views).
    std::function<Game::Views*(Game& game, const nlohmann::json* document)> makeViews;
    // Deletes the views in their order (nothing).
    std::function<void(Game& game, Game::Views* views)> deleteViews;
    // Writes "sector_view" and "world_view" into the save (nothing).
    std::function<void(Game& game, nlohmann::json& document)> saveViews;
    // Takes the world view's camera frame out of the frame tree; answers
    // whether it was attached (false). Attach puts it back (nothing).
    std::function<bool(Game& game)> detachCameraFrame;
    std::function<void(Game& game)> attachCameraFrame;
    // The background of a Space: 1 stars only, 5 the whole sky (nothing).
    std::function<void(Space& space, int drawFlags)> setBackgroundDrawFlags;
    // Queues an event without arguments for the UI's scripts (nothing).
    std::function<void(const char* name)> queueUiEvent;
    // Makes the player's ship of a new game (a Player of that type).
    std::function<Player*(const std::string& shipType)> makePlayer;
    // Makes a new or loaded game the running one and switches the
    // application to the game loop after the frame (the game stays
    // Cv::game and nothing else happens).
    std::function<void(Game* game)> startGame;
    // Makes the named view of the running game current: "WorldView",
    // "DeathView", "SectorView", "SystemView", "StationView", "InfoView";
    // false for any other name (false).
    std::function<bool(const std::string& name)> setViewByName;
    // The world view's camera kind, 0 internal to 3 flyby (0; setting: nothing).
    std::function<int()> worldCamType;
    std::function<void(int type)> setWorldCamType;
    // Pushes the game's sector or system view as a script object (nil).
    std::function<void(lua_State* L)> pushSectorView;
    std::function<void(lua_State* L)> pushSystemView;
    // Initialises the death view and makes it current after the player
    // died (nothing).
    std::function<void()> showDeathView;
    // The death screen's cutscene for a picture of that size (null: a
    // black screen).
    std::function<std::unique_ptr<Cutscene>(int width, int height)> makeTombstone;
};

Hooks& Get();

} // namespace GameHooks
