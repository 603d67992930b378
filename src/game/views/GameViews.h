#pragma once

#include "game/Game.h"

#include <functional>
#include <memory>

class DeathView;
class SectorView;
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

// The system view, made by the system-map code once it installs itself
// (none: the game has no system view).
using SystemViewFactory = std::function<std::unique_ptr<View>(Game* game)>;
void SetSystemViewFactory(SystemViewFactory factory);

// The running game's views, or null.
Game::Views* Current();

// Fills the game's view hooks (making, deleting, saving, switching, the
// camera frame around saving, the background's draw flags) and the world's
// background and shadow hooks; once at start-up.
void InstallHooks();

} // namespace GameViews
