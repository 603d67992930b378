#include <cmath>
#include <stdexcept>

#include "collision/CollisionSpace.h"
#include "core/Log.h"
#include "galaxy/StarSystem.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "lua/LuaEvent.h"
#include "ship/Player.h"
#include "ship/TransferPlanner.h"
#include "world/Frame.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"

namespace {

constexpr size_t maxCarriedClouds = 1 << 20;

// The orientation whose forward axis (-Z) looks along v; identity for a
// zero or non-finite v.
matrix3x3d LookAlong(const vector3d& v) {
    const double length = v.Length();
    if (!(length > 0.0) || !std::isfinite(length))
        return matrix3x3d::Identity;
    const vector3d z = -v / length;
    const double ax = std::abs(v.x), ay = std::abs(v.y), az = std::abs(v.z);
    vector3d x;
    if ((ax > ay && ay > az) || (ay >= ax && ax > az))
        x = vector3d(-v.y, v.x, 0.0);
    else if (ax > ay && ay <= az)
        x = vector3d(v.z, 0.0, -v.x);
    else
        x = vector3d(0.0, -v.z, v.y);
    x = x.Normalized();
    const vector3d y = z.Cross(x).Normalized();
    return matrix3x3d{{x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z}};
}

} // namespace

// The systems generated around the system left are kept through the jump:
// most of them lie around the destination as well, and deleting the
// thousands of them would stop the frame that leaves (the caches are
// refilled around the destination in the background either way).
Space::SystemCache Game::DeleteSpaceKeepingSystems() {
    Space::SystemCache systems = m_space->GetSystemCache();
    m_space.reset();
    return systems;
}

void Game::SwitchToHyperspace() {
    // The planned burn belongs to the system left behind. Dropped while the
    // player still has its frame there: with no change left, resetting the
    // start time reads nothing of the player.
    if (Cv::planner) {
        Cv::planner->ResetDv();
        Cv::planner->ResetStartTime();
    }
    m_hyperspaceSource = m_space->GetStarSystem()->GetPath();
    m_hyperspaceDest = m_player->GetHyperspaceData().dest;
    // Clouds a loaded save left in the game's own list belong to no Space and
    // go nowhere: deleted with their ships while the bodies those ships may
    // point at are still there.
    DeleteClouds();

    for (Body* body : m_space->GetBodies()) {
        if (!body->IsType(OBJECT_HYPERSPACECLOUD))
            continue;
        auto* cloud = static_cast<HyperspaceCloud*>(body);
        if (cloud->IsArrival() || !cloud->GetShip() || !cloud->GetShip()->IsType(OBJECT_SHIP))
            continue;
        auto* ship = static_cast<Ship*>(cloud->GetShip());
        if (!ship->GetHyperspaceData().dest.IsSameSystem(m_hyperspaceDest))
            continue;
        if (m_hyperspaceClouds.size() >= maxCarriedClouds)
            throw std::length_error("list too long");
        m_space->RemoveBody(cloud);
        m_player->NotifyRemoved(cloud);
        ship->SetHyperspaceDest(m_hyperspaceSource);
        cloud->SetIsArrival(true);
        m_hyperspaceClouds.push_back(cloud);
    }
    Log::InfoPrintf("%zu clouds brought over\n", m_hyperspaceClouds.size());

    m_space->RemoveBody(m_player);
    m_space = std::make_unique<Space>(this, m_galaxy, DeleteSpaceKeepingSystems());
    GameFrontEnd::Get().SetBackgroundDrawFlags(*m_space, 1);

    m_player->SetFrame(m_space->GetRootFrame());
    m_space->AddBody(m_player);
    m_player->SetPosition(vector3d(0.0));
    m_player->SetVelocity(vector3d(0.0));
    m_player->SetOrient(matrix3x3d::Identity);

    m_hyperspaceProgress = 0;
    m_hyperspaceDuration = m_player->GetHyperspaceData().duration;
    m_hyperspaceEndTime = m_time + m_hyperspaceDuration;
    m_state = State::HYPERSPACE;
    m_wantHyperspace = false;
    Log::InfoPrintf("Started hyperspacing...\n");
}

void Game::SwitchToNormalSpace() {
    m_space->RemoveBody(m_player);
    m_space = std::make_unique<Space>(this, m_galaxy, m_hyperspaceDest, m_time, DeleteSpaceKeepingSystems());
    m_state = State::NORMAL;

    const FrameId root = m_space->GetRootFrame();
    m_player->SetFrame(root);
    m_space->AddBody(m_player);
    vector3d pos, vel;
    m_space->GetHyperspaceExitParams(m_hyperspaceSource, m_hyperspaceDest, pos, vel);
    m_player->SetPosition(pos);
    m_player->SetVelocity(vel);
    m_player->SetOrient(LookAlong(vel));

    auto* arrival = new HyperspaceCloud(nullptr, m_time, m_time, true);
    arrival->SetFrame(root);
    arrival->SetPosition(m_player->GetPosition());
    m_space->AddBody(arrival);

    for (HyperspaceCloud* cloud : m_hyperspaceClouds) {
        cloud->SetFrame(root);
        vector3d cloudPos, cloudVel;
        m_space->GetHyperspaceExitParams(m_hyperspaceSource, m_hyperspaceDest, cloudPos, cloudVel);
        cloud->SetPosition(cloudPos);
        m_space->AddBody(cloud);
        if (m_time > cloud->GetDueDate()) {
            auto* ship = static_cast<Ship*>(cloud->EvictShip());
            ship->SetFrame(root);
            ship->SetVelocity(vector3d(0.0, 0.0, -100.0));
            ship->SetOrient(matrix3x3d::Identity);
            ship->SetFlightState(Ship::FlightState::FLYING);
            ship->SetPosition(cloudPos);
            m_space->AddBody(ship);
            LuaEvent::Queue("onShipEnterSystem", static_cast<Body*>(ship));
        }
    }
    m_hyperspaceClouds.clear();

    LuaEvent::Queue("onEnterSystem", static_cast<Body*>(m_player));
    GameFrontEnd::Get().SetBackgroundDrawFlags(*m_space, 5);
    if (Frame* frame = Frame::GetFrame(m_player->GetFrame()))
        frame->GetCollisionSpace()->RebuildObjectTrees();
}

void Game::RemoveHyperspaceCloud(HyperspaceCloud* cloud) {
    m_hyperspaceClouds.remove(cloud);
}
