#pragma once

#include "core/DeleteEmitter.h"
#include "galaxy/Orbit.h"
#include "game/views/SystemMapViewport.h"
#include "game/views/View.h"

#include <list>
#include <memory>
#include <utility>
#include <vector>

class Game;
class HyperspaceCloud;
class Ship;
class TransferPlanner;

// The system map of a running game: the current system or the one selected
// in the sector view, as an orrery with ships, clouds, the player's orbit and
// the planned burn, or as an atlas of body icons. The viewport it owns draws;
// this view decides what goes in. Owned by the game's views; the Lua wrapper
// follows its delete signal. Main thread only.
class SystemView : public View, public DeleteEmitter {
public:
    enum Mode { ORRERY = 0, ATLAS = 1 };
    enum SelectionMode { CURRENT_SYSTEM = 0, SELECTED_SYSTEM = 1 };

    explicit SystemView(Game* game);
    ~SystemView() override;

    void Update() override;
    void Draw3D() override;
    void OnSwitchTo() override;
    void OnSwitchFrom() override;

    SystemMapViewport& GetMap() { return *m_map; }
    int GetDisplayMode() const { return m_displayMode; }
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    int GetSelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode) { m_selectionMode = mode; }
    TransferPlanner* GetPlanner() const { return m_planner; }
    bool IsShowingCurrentSystem() const { return m_current; }

    // The system view made last and still alive: the running game's.
    static SystemView* GetGameView();

private:
    struct ShipEntry {
        Ship* ship;
        Orbit orbit;
    };

    void RefreshShips();
    void AddShips(double t);
    vector3d GetFramePosition(uint32_t frame, double t) const;
    vector3d GetBodyPosition(const Body* body, const Orbit& orbit, double t) const;
    double GetBodyRadius(const SystemBody* starport) const;
    bool BodyIsInSpace(const Body* body) const;

    Game* m_game;
    std::unique_ptr<SystemMapViewport> m_map;
    TransferPlanner* m_planner;
    std::list<ShipEntry> m_ships;
    std::list<HyperspaceCloud*> m_clouds;
    int m_displayMode = ORRERY;
    int m_selectionMode = SELECTED_SYSTEM;
    bool m_current = false;
    bool m_unexplored = true;
};
