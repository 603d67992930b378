/*
 * Chooses the star system the map shows and, while the game is in that system, fills the map with
 * ships, hyperspace clouds, the player and the planned burn. Update does the choosing and filling,
 * and Draw3D then has the map draw, relying on the m_current that Update set. Positions are
 * relative to the root frame and, clouds apart, worked out for the map's own time, which may
 * differ from the game's. The ship and cloud lists hold raw pointers, so Update rebuilds each
 * before reading it.
 */
#include "game/views/SystemView.h"

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "galaxy/Galaxy.h"
#include "galaxy/StarSystem.h"
#include "game/Game.h"
#include "game/views/Background.h"
#include "game/views/SectorView.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "ship/Ship.h"
#include "ship/TransferPlanner.h"
#include "world/Frame.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"

#include <algorithm>
#include <cmath>

namespace {

SystemView* gameSystemView = nullptr;

// The frame itself, or its parent when it rotates.
FrameId NonRotatingFrame(FrameId id) {
    const Frame* frame = Frame::GetFrame(id);
    // An id that has no frame comes back unchanged.
    return frame && frame->IsRotFrame() ? frame->GetParent() : id;
}

} // namespace

SystemView* SystemView::GetGameView() {
    return gameSystemView;
}

SystemView::SystemView(Game* game) : View("SystemView"), m_game(game), m_planner(Cv::planner) {
    m_renderer = Cv::renderer;
    m_map = std::make_unique<SystemMapViewport>(m_renderer, Cv::input);
    // The callback captures a bare this, which works because the map belongs to this view and is
    // destroyed with it.
    m_map->radiusCallback = [this](const SystemBody* starport) { return GetBodyRadius(starport); };
    RefreshShips();
    gameSystemView = this;
}

SystemView::~SystemView() {
    // A view made later may already have registered itself, and its pointer must stay.
    if (gameSystemView == this)
        gameSystemView = nullptr;
    m_ships.clear();
    m_clouds.clear();
    m_map.reset();
}

void SystemView::OnSwitchTo() {
    if (Cv::input)
        Cv::input->AddInputFrame(&m_map->GetInputFrame());
}

void SystemView::OnSwitchFrom() {
    if (Cv::input)
        Cv::input->RemoveInputFrame(&m_map->GetInputFrame());
}

void SystemView::Draw3D() {
    if (!m_renderer)
        return;
    m_renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
    Space* space = m_game->GetSpace();
    Background::Container* background = space ? Background::ForSpace(space) : nullptr;
    const int flags = background ? background->GetDrawFlags() : 0;
    // In hyperspace, or for a system other than the game's, the background is limited to its
    // skybox. The container comes from the space and not from this view, so its old flags are put
    // back after drawing.
    if (background && (m_game->IsHyperspace() || !m_current))
        background->SetDrawFlags(Background::Container::DRAW_SKYBOX);
    m_map->SetBackground(background);
    m_map->SetDisplayMode(m_displayMode);
    m_map->Draw3D();
    if (background)
        background->SetDrawFlags(flags);
}

bool SystemView::BodyIsInSpace(const Body* body) const {
    const Space* space = m_game->GetSpace();
    if (!space || !body)
        return false;
    const auto& bodies = space->GetBodies();
    // Only the pointer is compared, never followed, so a body that may already be deleted can be
    // asked about.
    return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

void SystemView::Update() {
    m_map->SetGameTime(m_game->GetTime());
    const Space* space = m_game->GetSpace();
    const StarSystem* spaceSystem = space ? space->GetStarSystem() : nullptr;
    SystemPath path;
    if (m_selectionMode == SELECTED_SYSTEM && SectorView::GetGameView()) {
        path = SectorView::GetGameView()->GetSelected().SystemOnly();
        m_current = !m_game->IsHyperspace() && spaceSystem && path.IsSameSystem(spaceSystem->GetPath());
    } else {
        path = m_game->IsHyperspace() || !spaceSystem ? m_game->GetHyperspaceSource().SystemOnly()
                                                      : spaceSystem->GetPath().SystemOnly();
        // This stays true in hyperspace, where the path is the system being left, so code that
        // needs live bodies must test IsHyperspace as well.
        m_current = true;
    }
    StarSystem* shown = m_map->GetSystem();
    // SetReferenceSystem drops the selection and viewpoint, so it runs only when nothing is shown
    // yet, the path has changed, or the shown system's explored state no longer matches the one
    // remembered at loading.
    if (path.systemIndex != SystemPath::Unset &&
        (!shown || (shown->GetExplored() == eUNEXPLORED) != m_unexplored ||
         !shown->GetPath().IsSameSystem(path))) {
        RefCountedPtr<Sector> sector = m_game->GetGalaxy()->GetSectorCache().GetOrGenerate(path);
        // An index past the end of the sector's list leaves the shown system in place.
        if (sector && path.systemIndex < sector->systems.size()) {
            RefCountedPtr<StarSystem> system = m_game->GetGalaxy()->GetStarSystemCache().GetOrGenerate(path);
            m_unexplored = system->GetExplored() == eUNEXPLORED;
            m_map->SetReferenceSystem(system);
        }
    }
    m_map->Update(Cv::frameTime);
    m_map->HandleInput(Cv::frameTime);

    if (m_map->GetShipMode() != SystemMapViewport::SHIPS_OFF) {
        RefreshShips();
        // The map keeps raw body pointers between frames, so a viewed or selected ship that has
        // left the space must be let go before anything follows its pointer.
        const Projectable& viewed = m_map->GetViewedObject();
        if (viewed.base == Projectable::SHIP && !BodyIsInSpace(viewed.GetBody()))
            m_map->ResetViewpoint();
        const Projectable& selected = m_map->GetSelectedObject();
        if (selected.base == Projectable::SHIP && selected.type != Projectable::NONE &&
            !BodyIsInSpace(selected.GetBody()))
            m_map->ClearSelectedObject();
    }
    m_clouds.clear();
    if (m_map->GetCloudMode() != SystemMapViewport::CLOUDS_OFF && space) {
        for (Body* body : space->GetBodies()) {
            if (body->GetType() != OBJECT_HYPERSPACECLOUD)
                continue;
            auto* cloud = static_cast<HyperspaceCloud*>(body);
            if (cloud->GetShip())
                m_clouds.push_back(cloud);
        }
    }

    if (m_game->IsHyperspace() || !m_current || !space)
        return;
    // Read once, after the map's Update and input handling, so that the ships, the player and the
    // plan are all placed for the same moment.
    const double t = m_map->GetTime();
    if (m_map->GetShipMode() != SystemMapViewport::SHIPS_OFF)
        AddShips(t);
    const int cloudMode = m_map->GetCloudMode();
    for (HyperspaceCloud* cloud : m_clouds) {
        const bool arrival = cloud->IsArrival();
        // Each kind of cloud shows under CLOUDS_ON and under its own mode: with CLOUDS_DEPARTURE,
        // for instance, an arrival cloud is passed over.
        if ((!arrival && (cloudMode == SystemMapViewport::CLOUDS_ON ||
                          cloudMode == SystemMapViewport::CLOUDS_DEPARTURE)) ||
            (arrival &&
             (cloudMode == SystemMapViewport::CLOUDS_ON || cloudMode == SystemMapViewport::CLOUDS_ARRIVAL))) {
            Projectable p;
            p.type = Projectable::OBJECT;
            p.base = Projectable::BODY;
            p.ref = cloud;
            // No orbit is worked out for a cloud, so it appears where it is now, whatever the map
            // time.
            p.worldPos = cloud->GetPositionRelTo(space->GetRootFrame());
            m_map->AddObject(p);
        }
    }
    Ship* player = Cv::player;
    if (!player || !BodyIsInSpace(player))
        return;
    const Orbit playerOrbit = player->ComputeOrbit();
    Projectable me;
    me.type = Projectable::OBJECT;
    me.base = Projectable::PLAYER;
    me.ref = player;
    me.worldPos = GetBodyPosition(player, playerOrbit, t);
    m_map->AddObject(me);

    const FrameId frameId = NonRotatingFrame(player->GetFrame());
    const Frame* frame = Frame::GetFrame(frameId);
    const SystemBody* body = frame ? frame->GetSystemBody() : nullptr;
    if (player->GetFlightState() != Ship::FlightState::FLYING || !body)
        return;
    const vector3d p = GetFramePosition(frameId, t);
    const double r = body->GetRadius();
    m_map->AddOrbit(me, playerOrbit, m_map->GetColor(SystemMapViewport::PLAYER_ORBIT), r);
    // A planner position of exactly zero counts as no plan.
    if (m_planner && !(m_planner->GetPosition() == vector3d(0.0, 0.0, 0.0))) {
        const Orbit planned = Orbit::FromPositionAndVelocity(m_planner->GetPosition(), m_planner->GetVel(),
                                                             body->GetMassInKg());
        Projectable plan;
        plan.type = Projectable::OBJECT;
        plan.base = Projectable::PLANNER;
        plan.ref = player;
        plan.worldPos = p;
        m_map->AddOrbit(plan, planned, m_map->GetColor(SystemMapViewport::PLANNER_ORBIT), r);
        const double since = t - m_planner->GetStartTime();
        // The planned position moves along its orbit only when the map time is over a second away
        // from the game time and past the burn's start. With game time 1000, start 1200 and map
        // time 1600 it is the point 400 seconds along; at map time 1100 it is still the burn
        // position.
        const vector3d q = std::fabs(t - m_game->GetTime()) > 1.0 && since > 0.0
                               ? planned.PositionAtTime(since)
                               : m_planner->GetPosition();
        plan.worldPos = p + q;
        m_map->AddObject(plan);
    }
}

void SystemView::RefreshShips() {
    m_ships.clear();
    const Space* space = m_game->GetSpace();
    if (!space)
        return;
    for (Body* body : space->GetBodies()) {
        // The player is left out because Update adds it separately with base PLAYER.
        if (body == Cv::player || body->GetType() != OBJECT_SHIP)
            continue;
        Ship* ship = static_cast<Ship*>(body);
        m_ships.push_back({ship, ship->ComputeOrbit()});
    }
}

void SystemView::AddShips(double t) {
    const Projectable& selected = m_map->GetSelectedObject();
    for (const ShipEntry& entry : m_ships) {
        Projectable p;
        p.type = Projectable::OBJECT;
        p.base = Projectable::SHIP;
        p.ref = entry.ship;
        p.worldPos = GetBodyPosition(entry.ship, entry.orbit, t);
        m_map->AddObject(p);
        if (m_map->GetShipMode() == SystemMapViewport::SHIPS_ORBITS &&
            entry.ship->GetFlightState() == Ship::FlightState::FLYING) {
            const bool isSelected = selected.type == Projectable::OBJECT &&
                                    selected.base == Projectable::SHIP && selected.ref == entry.ship;
            Projectable orbit = p;
            // The object was added at the ship's own position, while the orbit is placed by its
            // frame.
            orbit.worldPos = GetFramePosition(entry.ship->GetFrame(), t);
            m_map->AddOrbit(orbit, entry.orbit,
                            m_map->GetColor(isSelected ? SystemMapViewport::SELECTED_SHIP_ORBIT
                                                       : SystemMapViewport::SHIP_ORBIT),
                            0.0);
        }
    }
}

vector3d SystemView::GetFramePosition(uint32_t frameId, double t) const {
    const Space* space = m_game->GetSpace();
    const Frame* frame = Frame::GetFrame(FrameId(frameId));
    if (!space || !frame || FrameId(frameId) == space->GetRootFrame())
        return vector3d(0.0, 0.0, 0.0);
    const SystemBody* body = frame->GetSystemBody();
    const vector3d own = body ? body->GetOrbit().PositionAtTime(t) : vector3d(0.0, 0.0, 0.0);
    // Adds up the offsets from this frame to the root: a moon's frame gives the planet's orbital
    // position plus the moon's own around it. Frames without a body add nothing, and the root or
    // an unknown id ends the recursion at zero.
    return GetFramePosition(frame->GetParent(), t) + own;
}

// Needs an existing space. A body in a rotating frame is turned with that frame, and any other
// body is moved along the orbit passed in.
vector3d SystemView::GetBodyPosition(const Body* body, const Orbit& orbit, double t) const {
    const Space* space = m_game->GetSpace();
    const Frame* frame = Frame::GetFrame(body->GetFrame());
    const FrameId nonRot = NonRotatingFrame(body->GetFrame());
    if (frame && frame->IsRotFrame()) {
        if (t == m_game->GetTime())
            return body->GetPositionRelTo(space->GetRootFrame());
        // Landed and docked bodies turn with their planet.
        const double angle = frame->GetAngSpeed() * (t - m_game->GetTime());
        const double c = std::cos(angle), s = std::sin(angle);
        const vector3d p = body->GetPosition();
        // The extra turn is about the frame's y axis and comes before GetOrient, which already
        // holds the present orientation. A quarter turn takes (1, 0, 0) to (0, 0, -1).
        const vector3d turned(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);
        return frame->GetOrient() * turned + GetFramePosition(nonRot, t);
    }
    // The orbit was computed from the body's present state, so its time zero is the current game
    // time; a map one hour ahead asks for 3600 seconds.
    return GetFramePosition(nonRot, t) + orbit.PositionAtTime(t - m_game->GetTime());
}

double SystemView::GetBodyRadius(const SystemBody* starport) const {
    const Space* space = m_game->GetSpace();
    if (m_current && !m_game->IsHyperspace() && space) {
        // A live starport gives its real distance from the centre of its frame; otherwise the
        // parent's radius stands in for it.
        if (const Body* body = space->FindBodyForPath(starport->GetPath()))
            return body->GetPosition().Length();
    }
    return starport->GetParent() ? starport->GetParent()->GetRadius() : starport->GetRadius();
}
