/*
 * Keeps the player's navigation state: the current system, the selected one, the hyperspace target
 * and the route, around a SectorMap that it owns. Control runs both ways: the view updates and
 * moves the map, and the map calls back through MapCallbacks when a label is clicked or when it
 * needs to know how to mark a system. Update brings the current system and the jump range up to
 * date, and IsPathMarked answers from them. Selections go through SetSelectedPath, which settles
 * which star of a system is meant.
 */
#include "game/views/SectorView.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/SavedGameCorruptException.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "game/views/LuaHyperdrive.h"
#include "game/views/SectorMap.h"
#include "graphics/Graphics.h"
#include "lua/LuaManager.h"
#include "lua/LuaRun.h"
#include "world/Space.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

// The map's owner interface: label clicks select, marks follow the route.
class SectorView::MapCallbacks : public SectorMapContext::Callbacks {
public:
    // Holds a plain pointer to the view; this works because the view owns the map, and with it
    // these callbacks, and destroys the map in its own destructor.
    explicit MapCallbacks(SectorView* view) : m_view(view) {}
    void OnClickLabel(const SystemPath& path) override {
        m_view->SetSelectedPath(path);
        if (m_view->m_automaticSystemSelection)
            m_view->m_map->GotoSystemPath(path);
    }
    uint32_t IsPathMarked(const SystemPath& path) override { return m_view->IsPathMarked(path); }

private:
    SectorView* m_view;
};

namespace {

// Strict: a missing key or a value of another type, even the number 1, makes the save count as
// corrupt.
bool ReadBool(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        throw SavedGameCorruptException();
    return it->get<bool>();
}

// Checks only that the key is there; judging the value is left to SystemPath::FromJson.
SystemPath ReadPath(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        throw SavedGameCorruptException();
    return SystemPath::FromJson(*it);
}

void WritePath(nlohmann::json& object, const char* key, const SystemPath& path) {
    nlohmann::json holder = nlohmann::json::object();
    SystemPath::ToJson(path, holder);
    object[key] = std::move(holder);
}

const nlohmann::json& SectorViewObject(const nlohmann::json& document) {
    if (!document.is_object())
        throw SavedGameCorruptException();
    const auto it = document.find("sector_view");
    if (it == document.end() || !it->is_object())
        throw SavedGameCorruptException();
    return *it;
}

// The view constructed last. The destructor clears it only if it still points to the view being
// destroyed, so a newer view is not lost when an older one goes.
SectorView* gameSectorView = nullptr;

void PushGamePlayer(lua_State* L) {
    GameFrontEnd::Get().PushPlayer(L);
}

} // namespace

SectorView* SectorView::GetGameView() {
    return gameSectorView;
}

// Reads m_game and m_renderer, so both must be set before a constructor calls this.
SectorMapContext SectorView::MakeSectorMapContext() {
    SectorMapContext context;
    context.galaxy = m_game->GetGalaxy();
    context.input = Cv::input;
    context.config = Cv::config;
    context.renderer = m_renderer;
    context.callbacks = std::make_unique<MapCallbacks>(this);
    return context;
}

SectorView::SectorView(Game* game) : View("SectorView"), m_inputBinding(Cv::input), m_game(game) {
    m_renderer = Cv::renderer;
    // Comes before any path is worked out: PrimaryStarPath and IsExistingSystem ask the map
    // whether a system exists.
    m_map = std::make_unique<SectorMap>(MakeSectorMapContext());
    m_inputBinding.RegisterBindings();
    m_inSystem = !game->IsHyperspace();
    m_current = SpaceSystemPath();
    m_selected = m_hyperspaceTarget = PrimaryStarPath(m_current);
    if (IsExistingSystem(m_current))
        m_map->GotoSystemPath(m_current);
    m_automaticSystemSelection = true;
    ConnectInputActions();
    gameSectorView = this;
}

// Restores the state written by SaveToJson, and throws SavedGameCorruptException when a part is
// missing or a flag has the wrong type.
SectorView::SectorView(const nlohmann::json& document, Game* game)
    : View("SectorView"), m_inputBinding(Cv::input), m_game(game) {
    m_renderer = Cv::renderer;
    const nlohmann::json& object = SectorViewObject(document);
    m_inputBinding.RegisterBindings();
    m_inSystem = ReadBool(object, "in_system");
    m_current = ReadPath(object, "current");
    m_selected = ReadPath(object, "selected");
    m_hyperspaceTarget = ReadPath(object, "hyperspace");
    m_automaticSystemSelection = ReadBool(object, "automatic_system_selection");
    const auto map = object.find("map");
    if (map == object.end())
        throw SavedGameCorruptException();
    m_map = std::make_unique<SectorMap>(*map, MakeSectorMapContext());
    ConnectInputActions();
    // Set last, because a constructor that throws runs no destructor, and the pointer would be
    // left aimed at a view that was never completed.
    gameSectorView = this;
}

SectorView::~SectorView() {
    if (gameSectorView == this)
        gameSectorView = nullptr;
    // The frames are members of this view and of its map, so they are taken out of the input
    // manager before the map is destroyed.
    if (Cv::input) {
        Cv::input->RemoveInputFrame(&m_inputBinding);
        Cv::input->RemoveInputFrame(&m_map->GetInputBinding());
    }
    m_route.clear();
    m_map.reset();
    for (sigc::connection& connection : m_connections)
        connection.disconnect();
}

// Falls back on the system the ship jumped from when the space has no star system, as in
// hyperspace.
SystemPath SectorView::SpaceSystemPath() const {
    const Space* space = m_game->GetSpace();
    if (space && space->GetStarSystem())
        return space->GetStarSystem()->GetPath().SystemOnly();
    return m_game->GetHyperspaceSource().SystemOnly();
}

// Turns a path to a system into the path of its first star. A system that does not exist comes
// back unchanged, without asking the cache to generate it; one without stars gives the path of the
// system alone.
SystemPath SectorView::PrimaryStarPath(const SystemPath& system) {
    if (!IsExistingSystem(system))
        return system;
    RefCountedPtr<StarSystem> starSystem = m_game->GetGalaxy()->GetStarSystemCache().GetOrGenerate(system);
    if (starSystem && !starSystem->GetStars().empty())
        return starSystem->GetStars().front()->GetPath();
    return system.SystemOnly();
}

bool SectorView::IsExistingSystem(const SystemPath& path) {
    return m_map->HasSystem(path);
}

// The keys must match those read by the loading constructor. The route is not written.
void SectorView::SaveToJson(nlohmann::json& document) {
    nlohmann::json object = nlohmann::json::object();
    object["in_system"] = m_inSystem;
    WritePath(object, "current", m_current);
    WritePath(object, "selected", m_selected);
    WritePath(object, "hyperspace", m_hyperspaceTarget);
    object["automatic_system_selection"] = m_automaticSystemSelection;
    nlohmann::json map = nlohmann::json::object();
    m_map->SaveToJson(map);
    object["map"] = std::move(map);
    document["sector_view"] = std::move(object);
}

// Asks the player's Lua object for its range. No Lua, no valid result or nil all count as a range
// of 0; anything else that is not a number is a fatal error.
float SectorView::PlayerHyperspaceRange() {
    if (!Lua::manager)
        return 0.0f;
    lua_State* L = Lua::manager->GetLuaState();
    const LuaRef result = LuaHyperdrive::CallPlayerMethod(L, PushGamePlayer, "GetHyperspaceRange");
    if (!result.IsValid())
        return 0.0f;
    result.PushCopyToStack();
    float range = 0.0f;
    // Tests the exact type because lua_isnumber would also accept a string such as "10".
    if (lua_type(L, -1) == LUA_TNUMBER)
        range = float(lua_tonumber(L, -1));
    else if (!lua_isnil(L, -1))
        Lua::Fatal("GetHyperspaceRange answered something other than a number\n");
    // Balances the one value pushed above, so the Lua stack is left as it was.
    lua_pop(L, 1);
    return range;
}

void SectorView::Update() {
    // The map goes first, so that the manual-move flag and the position read below are those of
    // this frame.
    m_map->Update(Cv::frameTime);
    if (m_game->IsHyperspace()) {
        m_inSystem = false;
        m_current = m_game->GetHyperspaceSource().SystemOnly();
    } else {
        m_inSystem = true;
        m_current = SpaceSystemPath();
    }
    // With automatic selection on, moving the map by hand selects the system nearest to its
    // centre. If that system is already selected nothing happens, so a companion star the player
    // picked is not replaced by the primary.
    if (m_automaticSystemSelection && m_map->IsManualMove()) {
        const SystemPath p = m_map->NearestSystemToPos(m_map->GetPosition());
        if (p.IsSystemPath() && !p.IsSameSystem(m_selected))
            SetSelectedPath(FindInRoute(PrimaryStarPath(p)));
    }
    m_jumpRange = PlayerHyperspaceRange();
}

void SectorView::OnSwitchTo() {
    if (Cv::input) {
        Cv::input->AddInputFrame(&m_inputBinding);
        Cv::input->AddInputFrame(&m_map->GetInputBinding());
    }
    // Refreshes the state at once, so the view does not open with the system and range from when
    // it was last updated.
    Update();
}

void SectorView::OnSwitchFrom() {
    if (Cv::input) {
        Cv::input->RemoveInputFrame(&m_inputBinding);
        Cv::input->RemoveInputFrame(&m_map->GetInputBinding());
    }
}

// Settles a path on a particular star. A path without a system is ignored and one that names a
// body is taken as it is. Otherwise a route entry for the same system wins, so a star picked for
// the route stays selected, and failing that the primary star is used.
void SectorView::SetSelectedPath(const SystemPath& path) {
    m_routeChanged = true;
    if (path.systemIndex == SystemPath::Unset)
        return;
    if (path.bodyIndex != SystemPath::Unset) {
        m_selected = path;
        return;
    }
    for (const SystemPath& entry : m_route) {
        if (entry.IsSameSystem(path)) {
            m_selected = entry;
            return;
        }
    }
    m_selected = PrimaryStarPath(path);
}

void SectorView::SwitchToPath(const SystemPath& path) {
    SetSelectedPath(path);
    if (m_automaticSystemSelection)
        m_map->GotoSystemPath(path);
}

void SectorView::ResetView() {
    SetSelectedPath(m_current);
    if (m_automaticSystemSelection)
        m_map->GotoSystemPath(m_current);
    m_map->ResetView();
}

void SectorView::SetHyperspaceTarget(const SystemPath& path) {
    if (path == m_hyperspaceTarget)
        return;
    // Stored before the signal is sent, so that listeners asking for the target get the new one.
    m_hyperspaceTarget = path;
    onHyperspaceTargetChanged.emit();
}

void SectorView::ResetHyperspaceTarget() {
    // In hyperspace there is no system to go back to.
    if (m_game->IsHyperspace() || !m_game->GetSpace() || !m_game->GetSpace()->GetStarSystem())
        return;
    const SystemPath target = PrimaryStarPath(SpaceSystemPath());
    // Compared before the target is overwritten. Only a change of system is announced; a different
    // star in the same system is stored silently.
    const bool changed = !target.IsSameSystem(m_hyperspaceTarget);
    m_hyperspaceTarget = target;
    if (changed)
        onHyperspaceTargetChanged.emit();
}

void SectorView::AddToRoute(const SystemPath& path) {
    m_route.push_back(path);
    m_routeChanged = true;
}

void SectorView::ClearRoute() {
    m_route.clear();
    m_routeChanged = true;
}

bool SectorView::MoveRouteItemUp(size_t index) {
    if (index == 0 || index >= m_route.size())
        return false;
    std::swap(m_route[index], m_route[index - 1]);
    m_routeChanged = true;
    return true;
}

bool SectorView::MoveRouteItemDown(size_t index) {
    // Refuses the last item as well as indexes past the end: with three items, index 2 gives 3 >=
    // 3. An empty route is refused in the same way.
    if (index + 1 >= m_route.size())
        return false;
    std::swap(m_route[index], m_route[index + 1]);
    m_routeChanged = true;
    return true;
}

bool SectorView::RemoveRouteItem(size_t index) {
    if (index >= m_route.size())
        return false;
    m_route.erase(m_route.begin() + std::ptrdiff_t(index));
    m_routeChanged = true;
    return true;
}

bool SectorView::UpdateRouteItem(size_t index, const SystemPath& path) {
    if (index >= m_route.size())
        return false;
    m_route[index] = path;
    m_routeChanged = true;
    return true;
}

// Searches into a local list and replaces the route only on success, so a failed search leaves the
// player's route as it was. Without Lua there is no drive to ask, hence NoDrive.
HyperspaceRoute::Result SectorView::AutoRoute(const SystemPath& from, const SystemPath& to) {
    std::vector<SystemPath> route;
    lua_State* L = Lua::manager ? Lua::manager->GetLuaState() : nullptr;
    if (!L)
        return HyperspaceRoute::Result::NoDrive;
    LuaHyperdrive drive(L, PushGamePlayer);
    const HyperspaceRoute::Result result =
        HyperspaceRoute::Search(*m_game->GetGalaxy(), from, to, drive, route);
    if (result == HyperspaceRoute::Result::Okay) {
        ClearRoute();
        for (const SystemPath& path : route)
            AddToRoute(path);
    }
    return result;
}

// Prefers the route's own entry for the system, which may name a different star than the path
// passed in.
SystemPath SectorView::FindInRoute(const SystemPath& path) const {
    for (const SystemPath& entry : m_route)
        if (entry.IsSameSystem(path))
            return entry;
    return path;
}

// Tells the map how to treat a system's label. The selected, current and route systems are marked
// first, so they stay marked however far away they are; only the rest are judged by range.
uint32_t SectorView::IsPathMarked(const SystemPath& path) {
    if (path.IsSameSystem(m_selected) || path.IsSameSystem(m_current))
        return SectorMapContext::Callbacks::Marked;
    for (const SystemPath& entry : m_route)
        if (path.IsSameSystem(entry))
            return SectorMapContext::Callbacks::Marked;
    // Both ends must exist before their positions are asked for; otherwise the system gets no
    // special treatment.
    if (!IsExistingSystem(path) || !IsExistingSystem(m_current))
        return 0;
    const vector3f a = m_map->GetSystemPosition(path);
    const vector3f b = m_map->GetSystemPosition(m_current);
    // With a range of 8, a system 9 away is shaded, or left without a label if out-of-range labels
    // are off. A range of 0 puts any system at some distance from the current one out of reach.
    if ((a - b).Length() > m_jumpRange)
        return m_drawOutRangeLabels ? SectorMapContext::Callbacks::ShadeLabel
                                    : SectorMapContext::Callbacks::NoLabel;
    return 0;
}
