#pragma once

#include "game/Game.h"

#include <memory>

class Cutscene;
class DeathView;
class SectorView;
class Space;
class View;
class WorldView;

// The seven views of a running game, made with it (fresh or from a save)
// and deleted with it, in this order.
struct Game::Views {
    Views();
    ~Views();

    std::unique_ptr<SectorView> sectorView;
    std::unique_ptr<WorldView> worldView;
    std::unique_ptr<View> systemView;
    std::unique_ptr<View> stationView;
    std::unique_ptr<View> infoView;
    std::unique_ptr<DeathView> deathView;
    std::unique_ptr<View> objectViewerView;

    // Every view in making order (null ones included).
    View* At(int i) const;
    static constexpr int kCount = 7;
    // The view of a name (of the seven), or null.
    View* Find(const std::string& name) const;
};

namespace GameViews {

// Makes the views of a game (document: a save, or null for a new game);
// SavedGameCorruptException for a malformed "sector_view" or "world_view".
Game::Views* Make(Game& game, const nlohmann::json* document);

// The running game's views, or null.
Game::Views* Current();

// Deletes views made by Make, first leaving any of them that is current.
void Delete(Game::Views* views);
// Writes the sector and world views' "sector_view" and "world_view".
void Save(Game& game, nlohmann::json& document);
// Takes the world view's camera frame out of the frame tree around saving;
// answers whether it was attached. Attach puts it back.
bool DetachCameraFrame(Game& game);
void AttachCameraFrame(Game& game);
// The running world view's camera kind, 0 internal to 3 flyby (0 without
// one); setting it without a world view does nothing.
int WorldCamType();
void SetWorldCamType(int type);
// Makes the named view of the running game current: "WorldView",
// "DeathView", "SectorView", "SystemView", "StationView", "InfoView"; false
// for any other name or a view the game lacks.
bool SetViewByName(const std::string& name);
// Initialises the death view and makes it current after the player died.
void ShowDeathView();
// The death screen's cutscene for a picture of that size (null without a
// renderer).
std::unique_ptr<Cutscene> MakeTombstone(int width, int height);
// The in-play draw flags of a Space's sky (1 stars only, 5 the whole sky).
void SetBackgroundDrawFlags(Space& space, int flags);

} // namespace GameViews
