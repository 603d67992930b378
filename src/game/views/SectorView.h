#pragma once

#include "app/InputFrame.h"
#include "core/DeleteEmitter.h"
#include "galaxy/SystemPath.h"
#include "game/views/HyperspaceRoute.h"
#include "game/views/View.h"

#include <sigc++/sigc++.h>

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

class Game;
class SectorMap;
struct SectorMapContext;

// The galaxy-map screen of a running game: owns a SectorMap and adds the
// player's current system, the selected system, the hyperspace target, the
// planned route of jumps and automatic selection of the system under the
// map's centre. Saved under "sector_view". Owned by the game's views; the
// Lua wrapper follows its delete signal. Main thread only.
class SectorView : public View, public DeleteEmitter {
public:
    // A new game's view: current and selected are the Space's system.
    explicit SectorView(Game* game);
    // Restored from the save's "sector_view" (SavedGameCorruptException for
    // missing or malformed keys).
    SectorView(const nlohmann::json& document, Game* game);
    ~SectorView() override;

    void Update() override;
    void Draw3D() override;
    void DrawCvGui() override;
    void SaveToJson(nlohmann::json& document) override;
    void OnSwitchTo() override;
    void OnSwitchFrom() override;

    const SystemPath& GetCurrent() const { return m_current; }
    const SystemPath& GetSelected() const { return m_selected; }
    const SystemPath& GetHyperspaceTarget() const { return m_hyperspaceTarget; }
    bool IsAutomaticSystemSelection() const { return m_automaticSystemSelection; }
    void SetAutomaticSystemSelection(bool on) { m_automaticSystemSelection = on; }
    void SetDrawOutRangeLabels(bool on) { m_drawOutRangeLabels = on; }
    float GetJumpRange() const { return m_jumpRange; }
    bool IsRouteChanged() const { return m_routeChanged; }
    SectorMap* GetMap() const { return m_map.get(); }

    // Whether the path names an existing system (the script operations that
    // move to or remember a system require one).
    bool IsExistingSystem(const SystemPath& path);

    void SetSelectedPath(const SystemPath& path);
    void SwitchToPath(const SystemPath& path);
    void ResetView();
    void SetHyperspaceTarget(const SystemPath& path);
    void ResetHyperspaceTarget();

    // Route editing; indices are 0-based; false leaves the route unchanged.
    void AddToRoute(const SystemPath& path);
    void ClearRoute();
    const std::vector<SystemPath>& GetRoute() const { return m_route; }
    bool MoveRouteItemUp(size_t index);
    bool MoveRouteItemDown(size_t index);
    bool RemoveRouteItem(size_t index);
    bool UpdateRouteItem(size_t index, const SystemPath& path);
    // Plans a route with the player's hyperdrive; on Okay it replaces the route.
    HyperspaceRoute::Result AutoRoute(const SystemPath& from, const SystemPath& to);

    // The first route entry of the same system, else the path itself.
    SystemPath FindInRoute(const SystemPath& path) const;
    // Flag bits of SectorMapContext::Callbacks for a system label.
    uint32_t IsPathMarked(const SystemPath& path);
    vector3f GetCurrentMarkerPosition();

    sigc::signal<void()> onHyperspaceTargetChanged;

    // The sector view made last and still alive: the running game's.
    static SectorView* GetGameView();
    static void RegisterInputBindings(Input::Manager* input);

private:
    struct InputBinding : public Input::InputFrame {
        using InputFrame::InputFrame;
        void RegisterBindings() override;
        InputBindings::Action* toggleSelectionFollowView = nullptr;
        InputBindings::Action* warpToCurrentSystem = nullptr;
        InputBindings::Action* warpToSelectedSystem = nullptr;
        InputBindings::Action* resetOrientationAndZoom = nullptr;
    };
    class MapCallbacks;

    SectorMapContext MakeSectorMapContext();
    void ConnectInputActions();
    void UpdateRouteLines(const vector3f& marker);
    SystemPath PrimaryStarPath(const SystemPath& system);
    SystemPath SpaceSystemPath() const;
    // Calls the player's "GetHyperspaceRange"; 0 without a player.
    float PlayerHyperspaceRange();

    InputBinding m_inputBinding;
    SystemPath m_current{0, 0, 0};
    SystemPath m_selected{0, 0, 0};
    SystemPath m_hyperspaceTarget{0, 0, 0};
    bool m_automaticSystemSelection = true;
    bool m_drawOutRangeLabels = false;
    bool m_inSystem = true;
    bool m_routeChanged = true;
    float m_jumpRange = 0.0f;
    sigc::connection m_connections[4];
    Game* m_game;
    std::unique_ptr<SectorMap> m_map;
    std::vector<SystemPath> m_route;
};
