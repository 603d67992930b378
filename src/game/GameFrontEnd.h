#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "game/Game.h"
#include "lua/LuaEvent.h"

class Space;
struct lua_State;

// What the game and the scripts' game calls ask of the program around the
// game: the game's views, the UI's scripts, the player's script object and
// the switch to the game loop. The program implements every member once and registers the object
// at start-up; tests register one that makes no views. The game does not own
// it. Main thread only.
class GameFrontEnd {
public:
    virtual ~GameFrontEnd() = default;

    // Makes the game's views: for a new game (null document) or from the
    // save's "sector_view" and "world_view" (SavedGameCorruptException for
    // malformed ones). Null: the game has no views.
    virtual Game::Views* MakeViews(Game& game, const nlohmann::json* document) = 0;
    // Deletes views made by MakeViews, in their order.
    virtual void DeleteViews(Game& game, Game::Views* views) = 0;
    // Writes "sector_view" and "world_view" into the save.
    virtual void SaveViews(Game& game, nlohmann::json& document) = 0;
    // Takes the world view's camera frame out of the frame tree for saving;
    // answers whether it was attached. Attach puts it back.
    virtual bool DetachCameraFrame(Game& game) = 0;
    virtual void AttachCameraFrame(Game& game) = 0;
    // The sky of a Space: 1 stars only, 5 the whole sky.
    virtual void SetBackgroundDrawFlags(Space& space, int drawFlags) = 0;
    // The world view's camera kind, 0 internal to 3 flyby (0 without one).
    virtual int WorldCamType() const = 0;
    virtual void SetWorldCamType(int type) = 0;
    // Makes the named view of the running game current: "WorldView",
    // "DeathView", "SectorView", "SystemView", "StationView", "InfoView";
    // false for any other name or a view the game lacks.
    virtual bool SetViewByName(const std::string& name) = 0;

    // Queues an event without arguments for the UI's scripts.
    virtual void QueueUiEvent(LuaEvent::EventName<> name) = 0;
    // Runs the UI scripts' handler of that name (a view's own UI) with the
    // frame time; nothing when the scripts set none.
    virtual void RunUiHandler(float frameTime, const std::string& name) = 0;
    // Pushes the running game's player as a script object onto L's stack,
    // nil without a player.
    virtual void PushPlayer(lua_State* L) = 0;
    // Makes a new or loaded game the running one and switches the program to
    // the game loop after the frame; the program takes the game.
    virtual void StartGame(Game* game) = 0;
    // Loads the named save, whose document is read, in place of the running
    // game after the frame. When the save's game is refused, the running game
    // plays on as it was (built again from its own save document, taken when
    // the switch was asked) and the scripts get "onGameLoadRefused" with the
    // save's name and what the player is told. A running game that can't be
    // saved as it stands (in hyperspace, or holding a value no save holds)
    // could not be given back: the switch throws what saving it raises
    // (CannotSaveCurrentGameState, SavedGameUnloadableException), and the
    // game goes on untouched. False, and nothing done, when no game is being
    // played.
    virtual bool SwitchGame(const std::string& name, nlohmann::json document) = 0;

    // Makes frontEnd the one the game calls (null: none). It must outlive
    // every game.
    static void Register(GameFrontEnd* frontEnd);
    // The registered one; a call without one is a programming error and
    // stops the program with a message.
    static GameFrontEnd& Get();
};
